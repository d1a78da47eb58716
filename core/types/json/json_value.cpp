#include "core/types/json/json_value.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "core/types/support/stack_growth.h"

namespace qel::types {

namespace {

// std::string_view compares through char_traits<char>, which orders bytes as unsigned char:
// exactly the key order of JSON objects.
bool key_less(const JsonMember& a, const JsonMember& b) noexcept {
  return std::string_view(a.key) < std::string_view(b.key);
}

template <class Integer>
std::string integer_text(Integer value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, written.ptr);
}

template <class Members>
auto find_member(Members& members, std::string_view key) noexcept {
  auto at = std::lower_bound(members.begin(), members.end(), key,
                             [](const JsonMember& member, std::string_view wanted) {
                               return std::string_view(member.key) < wanted;
                             });
  return (at != members.end() && at->key == key) ? at : members.end();
}

}  // namespace

JsonNumber JsonNumber::from_unsigned(std::uint64_t value) {
  return JsonNumber(integer_text(value));
}

JsonNumber JsonNumber::from_signed(std::int64_t value) { return JsonNumber(integer_text(value)); }

JsonObject::JsonObject() noexcept = default;
JsonObject::JsonObject(const JsonObject&) = default;
JsonObject::JsonObject(JsonObject&&) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject&) = default;
JsonObject& JsonObject::operator=(JsonObject&&) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject::JsonObject(std::vector<JsonMember> members) : members_(std::move(members)) {
  // Input that is already strictly ascending (our own writer's output, for one) needs no work.
  const auto out_of_order =
      std::adjacent_find(members_.begin(), members_.end(),
                         [](const JsonMember& a, const JsonMember& b) { return !key_less(a, b); });
  if (out_of_order == members_.end()) {
    return;
  }
  // Sorted as a permutation of positions, so that each member moves once rather than at every
  // step of the sort. Stable, so that among equal keys the last one read is still the last of
  // its run.
  const std::size_t count = members_.size();
  // Most objects are small: their order needs no allocation, and an insertion sort no buffer.
  constexpr std::size_t small_object = 16;
  std::uint32_t small_order[small_object];
  std::vector<std::uint32_t> large_order(count <= small_object ? 0 : count);
  const std::span<std::uint32_t> order =
      count <= small_object ? std::span(small_order, count) : std::span(large_order);
  for (std::size_t at = 0; at < count; ++at) {
    order[at] = static_cast<std::uint32_t>(at);
  }
  const auto position_less = [this](std::uint32_t a, std::uint32_t b) {
    return key_less(members_[a], members_[b]);
  };
  if (count <= small_object) {
    for (std::size_t next = 1; next < count; ++next) {
      const std::uint32_t moving = order[next];
      std::size_t hole = next;
      for (; hole != 0 && position_less(moving, order[hole - 1]); --hole) {
        order[hole] = order[hole - 1];
      }
      order[hole] = moving;
    }
  } else {
    std::stable_sort(order.begin(), order.end(), position_less);
  }
  // Follows each cycle of the permutation: slot `at` takes the member at order[at].
  for (std::size_t start = 0; start < count; ++start) {
    if (order[start] == start) {
      continue;
    }
    JsonMember carried = std::move(members_[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      members_[at] = std::move(members_[from]);
      order[at] = static_cast<std::uint32_t>(at);
      at = from;
    }
    members_[at] = std::move(carried);
    order[at] = static_cast<std::uint32_t>(at);
  }
  auto kept = members_.begin();
  for (auto run = members_.begin(); run != members_.end();) {
    auto run_end = std::next(run);
    while (run_end != members_.end() && run_end->key == run->key) {
      ++run_end;
    }
    auto last = std::prev(run_end);
    if (kept != last) {
      *kept = std::move(*last);
    }
    ++kept;
    run = run_end;
  }
  members_.erase(kept, members_.end());
}

bool JsonObject::insert(std::string key, JsonValue value) {
  auto at = std::lower_bound(members_.begin(), members_.end(), key,
                             [](const JsonMember& member, const std::string& wanted) {
                               return std::string_view(member.key) < std::string_view(wanted);
                             });
  if (at != members_.end() && at->key == key) {
    at->value = std::move(value);
    return false;
  }
  members_.insert(at, JsonMember{std::move(key), std::move(value)});
  return true;
}

const JsonValue* JsonObject::find(std::string_view key) const noexcept {
  auto at = find_member(members_, key);
  return at == members_.end() ? nullptr : &at->value;
}

JsonValue* JsonObject::find(std::string_view key) noexcept {
  auto at = find_member(members_, key);
  return at == members_.end() ? nullptr : &at->value;
}

bool operator==(const JsonObject& a, const JsonObject& b) { return a.members_ == b.members_; }

bool operator==(const JsonValue& a, const JsonValue& b) {
  if (a.kind() != b.kind()) {
    return false;
  }
  if (a.is_array() || a.is_object()) {
    return with_stack_growth([&] { return a.storage_ == b.storage_; });
  }
  return a.storage_ == b.storage_;
}

JsonValue::~JsonValue() {
  if (is_array() || is_object()) {
    with_stack_growth([this] { storage_ = std::monostate{}; });
  }
}

}  // namespace qel::types
