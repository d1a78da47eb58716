#pragma once

// The map behind object values: text keys to values, insertion-ordered, with a keyed hash.
//
// Lookups are O(1) with a per-map SipHash seed, so crafted keys cannot degrade them; iteration
// follows insertion order, so an unchanged map always iterates the same way. Small maps (most JSON
// objects) skip the index and scan their few entries, which saves an allocation and the hashing.
// Removal leaves a hole that iteration skips; holes are squeezed out when they outnumber entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/support/shared_text.h"
#include "core/types/support/siphash.h"

namespace qel::types {

template <class V>
class ObjectMap {
  struct Entry {
    SharedTextPtr key;  // empty: a removed entry
    V value;
  };

 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<const SharedTextPtr&, V&>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(Entry* at, Entry* end) : at_(at), end_(end) { skip_holes(); }

    std::pair<const SharedTextPtr&, V&> operator*() const { return {at_->key, at_->value}; }
    Iterator& operator++() {
      ++at_;
      skip_holes();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    void skip_holes() {
      while (at_ != end_ && !at_->key) {
        ++at_;
      }
    }
    Entry* at_ = nullptr;
    Entry* end_ = nullptr;
  };

  class ConstIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<const SharedTextPtr&, const V&>;
    using difference_type = std::ptrdiff_t;

    ConstIterator() = default;
    ConstIterator(const Entry* at, const Entry* end) : at_(at), end_(end) { skip_holes(); }

    std::pair<const SharedTextPtr&, const V&> operator*() const {
      return {at_->key, at_->value};
    }
    ConstIterator& operator++() {
      ++at_;
      skip_holes();
      return *this;
    }
    ConstIterator operator++(int) {
      ConstIterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const ConstIterator& a, const ConstIterator& b) {
      return a.at_ == b.at_;
    }

   private:
    void skip_holes() {
      while (at_ != end_ && !at_->key) {
        ++at_;
      }
    }
    const Entry* at_ = nullptr;
    const Entry* end_ = nullptr;
  };

  ObjectMap() : seed_(next_map_seed()) {}
  explicit ObjectMap(std::size_t expected_size) : ObjectMap() { reserve(expected_size); }

  // A copy is a new map with its own seed holding the same keys and copies of the values.
  ObjectMap(const ObjectMap& other) : ObjectMap(other.size()) {
    for (const auto& [key, value] : other) {
      insert(key, value);
    }
  }
  ObjectMap& operator=(const ObjectMap& other) {
    if (this != &other) {
      ObjectMap copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  // A moved-from map is empty and usable; its count must not outlive the entries it gave away.
  ObjectMap(ObjectMap&& other) noexcept
      : entries_(std::exchange(other.entries_, {})),
        index_(std::exchange(other.index_, {})),
        hashes_(std::exchange(other.hashes_, {})),
        live_(std::exchange(other.live_, 0)),
        seed_(other.seed_) {}
  ObjectMap& operator=(ObjectMap&& other) noexcept {
    entries_ = std::exchange(other.entries_, {});
    index_ = std::exchange(other.index_, {});
    hashes_ = std::exchange(other.hashes_, {});
    live_ = std::exchange(other.live_, 0);
    seed_ = other.seed_;  // the index was built with it
    return *this;
  }
  ~ObjectMap() = default;

  // A new map of the entries of `other` whose value `keep` accepts, in their order. The keys are
  // those of one map, so none is looked up on the way in.
  template <class Keep>
  static ObjectMap copy_if(const ObjectMap& other, Keep&& keep) {
    ObjectMap copy(other.size());
    for (const auto& [key, value] : other) {
      if (keep(value)) copy.append(key, value, copy.hash_of(key->view()));
    }
    return copy;
  }

  std::size_t size() const noexcept { return live_; }
  bool empty() const noexcept { return live_ == 0; }

  void reserve(std::size_t expected_size) {
    entries_.reserve(expected_size);
    if (expected_size > small_map_size) {
      // Never shrinks the index: one smaller than the entries already held would never find a
      // free slot.
      const std::size_t capacity = index_capacity_for(std::max(expected_size, entries_.size()));
      if (capacity > index_.size()) {
        rebuild_index(capacity);
      }
    }
  }

  Iterator begin() { return {entries_.data(), entries_.data() + entries_.size()}; }
  Iterator end() {
    Entry* last = entries_.data() + entries_.size();
    return {last, last};
  }
  ConstIterator begin() const { return {entries_.data(), entries_.data() + entries_.size()}; }
  ConstIterator end() const {
    const Entry* last = entries_.data() + entries_.size();
    return {last, last};
  }

  V* find(std::string_view key) {
    const std::optional<std::size_t> at = locate(key, hash_of(key));
    return at ? &entries_[*at].value : nullptr;
  }
  const V* find(std::string_view key) const { return const_cast<ObjectMap*>(this)->find(key); }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // Stores the value under the key; gives back the value it replaces, if any.
  std::optional<V> insert(SharedTextPtr key, V value) {
    const std::uint64_t hash = hash_of(key->view());
    if (const std::optional<std::size_t> at = locate(key->view(), hash)) {
      return std::exchange(entries_[*at].value, std::move(value));
    }
    append(std::move(key), std::move(value), hash);
    return std::nullopt;
  }

  // Inserts every (key, value) pair of the range, moving them out, exactly as insert() one pair
  // after another would. A large map's index outgrows the caches and each new key lands on a
  // random slot of it; fetching the slots of the keys a few pairs ahead keeps those misses off
  // the critical path: a map of 10^5 members costs about a third as much per member.
  template <class Iterator>
  void insert_moved(Iterator first, Iterator last) {
    const auto count = static_cast<std::size_t>(last - first);
    reserve(live_ + count);
    if (index_.empty()) {
      insert_small_run(first, last);
      return;
    }
    constexpr std::size_t ahead = 8;
    std::uint64_t hashes_ahead[ahead];
    const auto fetch = [&](std::size_t at) {
      const std::uint64_t hash = siphash13(seed_, first[at].first->view());
      hashes_ahead[at % ahead] = hash;
      __builtin_prefetch(&index_[hash & (index_.size() - 1)]);
    };
    for (std::size_t at = 0; at < std::min(ahead, count); ++at) {
      fetch(at);
    }
    for (std::size_t at = 0; at < count; ++at) {
      const std::uint64_t hash = hashes_ahead[at % ahead];
      if (at + ahead < count) {
        fetch(at + ahead);
      }
      auto& [key, value] = first[at];
      if (const std::optional<std::size_t> held = locate(key->view(), hash)) {
        entries_[*held].value = std::move(value);
      } else {
        append(std::move(key), std::move(value), hash);
      }
    }
  }

  // The same, taking a shared key: a new entry shares the key's text instead of copying it.
  template <class MakeVacant>
  V& entry(const SharedTextPtr& key, MakeVacant&& make_vacant) {
    const std::uint64_t hash = hash_of(key->view());
    if (const std::optional<std::size_t> at = locate(key->view(), hash)) {
      return entries_[*at].value;
    }
    append(key, make_vacant(), hash);
    return entries_.back().value;
  }

  // The value stored under the key, after storing `make_vacant()` there if the key was absent.
  template <class MakeVacant>
  V& entry(std::string_view key, MakeVacant&& make_vacant) {
    const std::uint64_t hash = hash_of(key);
    if (const std::optional<std::size_t> at = locate(key, hash)) {
      return entries_[*at].value;
    }
    append(shared_text(key), make_vacant(), hash);
    return entries_.back().value;
  }

  std::optional<V> remove(std::string_view key) {
    const std::uint64_t hash = hash_of(key);
    const std::optional<std::size_t> at = locate(key, hash);
    if (!at) {
      return std::nullopt;
    }
    Entry& doomed = entries_[*at];
    std::optional<V> removed(std::move(doomed.value));
    doomed.key.reset();
    doomed.value = V{};
    --live_;
    if (!index_.empty()) {
      index_[slot_holding(*at, hash)] = removed_slot;
    }
    if (entries_.size() - live_ > live_) {
      squeeze_holes();
    }
    return removed;
  }

 private:
  // Up to this many entries a lookup compares keys directly (lengths first) instead of hashing:
  // cheaper than SipHash for the usual JSON object, and bounded, so crafted keys gain nothing.
  static constexpr std::size_t small_map_size = 16;
  static constexpr std::uint32_t empty_slot = 0;
  static constexpr std::uint32_t removed_slot = 0xffffffffu;

  std::uint64_t hash_of(std::string_view key) const noexcept {
    // Small maps compare bytes directly; their hashes are computed when the index is built.
    return index_.empty() ? 0 : siphash13(seed_, key);
  }

  static std::size_t index_capacity_for(std::size_t entries) {
    std::size_t capacity = 16;
    while (capacity * 3 < entries * 4) {
      capacity *= 2;
    }
    return capacity * 2;
  }

  std::optional<std::size_t> locate(std::string_view key, std::uint64_t hash) const {
    if (index_.empty()) {
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& candidate = entries_[i];
        if (candidate.key && candidate.key->view() == key) {
          return i;
        }
      }
      return std::nullopt;
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t held = index_[slot];
      if (held == empty_slot) {
        return std::nullopt;
      }
      if (held != removed_slot) {
        const Entry& candidate = entries_[held - 1];
        if (hashes_[held - 1] == hash && candidate.key->view() == key) {
          return held - 1;
        }
      }
    }
  }

  // A run that leaves the map small. Each key is compared with those before it by its length
  // and first bytes, kept side by side here, and only on a match by its text: what locate() finds,
  // without reaching into the text of every key held.
  template <class Iterator>
  void insert_small_run(Iterator first, Iterator last) {
    if (entries_.size() + static_cast<std::size_t>(last - first) > small_map_size) {
      for (; first != last; ++first) {
        insert(std::move(first->first), std::move(first->second));
      }
      return;
    }
    struct Fingerprint {
      std::size_t size;
      std::uint64_t head;
    };
    const auto fingerprint = [](std::string_view text) {
      Fingerprint print{text.size(), 0};
      std::memcpy(&print.head, text.data(), std::min<std::size_t>(text.size(), sizeof print.head));
      return print;
    };
    Fingerprint held[small_map_size];
    std::size_t held_count = 0;
    for (const Entry& entry : entries_) {
      // A removed entry's length matches no key.
      held[held_count++] = entry.key ? fingerprint(entry.key->view()) : Fingerprint{~std::size_t{0}, 0};
    }
    for (; first != last; ++first) {
      const std::string_view key = first->first->view();
      const Fingerprint print = fingerprint(key);
      std::size_t at = 0;
      while (at < held_count && !(held[at].size == print.size && held[at].head == print.head &&
                                  entries_[at].key->view() == key)) {
        ++at;
      }
      if (at < held_count) {
        entries_[at].value = std::move(first->second);
        continue;
      }
      entries_.push_back(Entry{std::move(first->first), std::move(first->second)});
      ++live_;
      held[held_count++] = print;
    }
  }

  std::size_t slot_holding(std::size_t entry_at, std::uint64_t hash) const {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot] != entry_at + 1) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  void append(SharedTextPtr key, V value, std::uint64_t hash) {
    const bool was_small = index_.empty();
    entries_.push_back(Entry{std::move(key), std::move(value)});
    ++live_;
    if (was_small) {
      if (entries_.size() > small_map_size) {
        rebuild_index(index_capacity_for(entries_.size()));
      }
      return;
    }
    hashes_.push_back(hash);
    if (entries_.size() * 4 > index_.size() * 3) {
      rebuild_index(index_capacity_for(entries_.size()));
    } else {
      place(entries_.size() - 1);
    }
  }

  void place(std::size_t entry_at) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hashes_[entry_at] & mask;
    while (index_[slot] != empty_slot && index_[slot] != removed_slot) {
      slot = (slot + 1) & mask;
    }
    index_[slot] = static_cast<std::uint32_t>(entry_at + 1);
  }

  void rebuild_index(std::size_t capacity) {
    if (index_.empty()) {
      // Small maps keep no hashes; they are computed once, when the index is first built.
      hashes_.resize(entries_.size());
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].key) {
          hashes_[i] = siphash13(seed_, entries_[i].key->view());
        }
      }
    }
    index_.assign(capacity, empty_slot);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key) {
        place(i);
      }
    }
  }

  void squeeze_holes() {
    std::vector<Entry> kept;
    kept.reserve(live_);
    std::vector<std::uint64_t> kept_hashes;
    kept_hashes.reserve(hashes_.empty() ? 0 : live_);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key) {
        kept.push_back(std::move(entries_[i]));
        if (!hashes_.empty()) {
          kept_hashes.push_back(hashes_[i]);
        }
      }
    }
    entries_ = std::move(kept);
    hashes_ = std::move(kept_hashes);
    if (!index_.empty()) {
      rebuild_index(index_.size());
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> index_;  // entry position + 1; 0 empty; removed_slot after removal
  std::vector<std::uint64_t> hashes_;  // per entry, kept only while there is an index
  std::size_t live_ = 0;
  HashSeed seed_;
};

}  // namespace qel::types
