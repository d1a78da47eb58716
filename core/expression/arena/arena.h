#pragma once

// A bump allocator for the syntax tree of one evaluation. Nothing is freed singly: `reset` drops
// everything at once and keeps the most recently allocated chunk, so an environment that
// evaluates many short sources stops allocating once its chunk is big enough.
//
// Only trivially destructible objects live here, because no destructor is ever run.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qel::expression {

class Arena final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t first_chunk_size = 4096;
  static constexpr std::size_t largest_growth_step = std::size_t{1} << 20;

  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() override = default;

  void* allocate_bytes(std::size_t size, std::size_t alignment) {
    std::byte* start = nullptr;
    if (cursor_ != nullptr) {
      const std::size_t padding = padding_for(cursor_, alignment);
      const auto room = static_cast<std::size_t>(limit_ - cursor_);
      if (padding <= room && size <= room - padding) {
        start = cursor_ + padding;
      }
    }
    if (start == nullptr) {
      start = allocate_in_new_chunk(size, alignment);
    }
    cursor_ = start + size;
    return start;
  }

  template <class T, class... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
    void* memory = allocate_bytes(sizeof(T), alignof(T));
    return ::new (memory) T(std::forward<Args>(args)...);
  }

  // Room for `count` objects, value-initialised.
  template <class T>
  std::span<T> make_array(std::size_t count) {
    static_assert(std::is_trivially_destructible_v<T>, "the arena runs no destructors");
    if (count == 0) {
      return {};
    }
    void* memory = allocate_bytes(sizeof(T) * count, alignof(T));
    T* first = static_cast<T*>(memory);
    for (std::size_t i = 0; i < count; ++i) {
      ::new (static_cast<void*>(first + i)) T();
    }
    return {first, count};
  }

  std::string_view copy_text(std::string_view text) {
    if (text.empty()) {
      return {};
    }
    char* copy = static_cast<char*>(allocate_bytes(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
  }

  // Grows the most recent allocation in place when it ends at the cursor and the chunk has room.
  bool try_extend(const void* block_end, std::size_t extra) noexcept {
    if (block_end != cursor_ || static_cast<std::size_t>(limit_ - cursor_) < extra) {
      return false;
    }
    cursor_ += extra;
    return true;
  }

  void reset() noexcept;

  std::size_t chunk_count() const noexcept { return chunks_.size(); }
  std::size_t reserved_bytes() const noexcept;

 private:
  struct Chunk {
    std::unique_ptr<std::byte[]> memory;
    std::size_t size;
  };

  // Alignments are powers of two.
  static std::size_t padding_for(const std::byte* at, std::size_t alignment) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    return static_cast<std::size_t>((alignment - (address & (alignment - 1))) & (alignment - 1));
  }

  std::byte* allocate_in_new_chunk(std::size_t size, std::size_t alignment);

  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    return allocate_bytes(bytes, alignment);
  }
  void do_deallocate(void*, std::size_t, std::size_t) noexcept override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::vector<Chunk> chunks_;
  std::byte* cursor_ = nullptr;
  std::byte* limit_ = nullptr;
  std::size_t next_chunk_size_ = first_chunk_size;
};

// A list collected in the arena. Growing copies into a larger block (in place when the list is
// the latest allocation); the finished list is the buffer itself, without a further copy.
template <class T>
class ArenaVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  explicit ArenaVector(Arena& arena) noexcept : arena_(&arena) {}

  void push_back(const T& value) {
    if (size_ == capacity_) {
      grow();
    }
    ::new (static_cast<void*>(data_ + size_)) T(value);
    ++size_;
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T& operator[](std::size_t at) noexcept { return data_[at]; }
  T& back() noexcept { return data_[size_ - 1]; }

  std::span<const T> finish() const noexcept { return {data_, size_}; }

 private:
  void grow() {
    const std::size_t wanted = capacity_ == 0 ? 4 : capacity_ * 2;
    if (data_ != nullptr &&
        arena_->try_extend(data_ + capacity_, (wanted - capacity_) * sizeof(T))) {
      capacity_ = wanted;
      return;
    }
    T* larger = static_cast<T*>(arena_->allocate_bytes(wanted * sizeof(T), alignof(T)));
    if (size_ != 0) {
      std::memcpy(static_cast<void*>(larger), data_, size_ * sizeof(T));
    }
    data_ = larger;
    capacity_ = wanted;
  }

  Arena* arena_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace qel::expression
