#include "core/types/json/json_value.h"

#include <algorithm>
#include <charconv>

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
  // Stable, so that among equal keys the last one read is still the last of its run. Most
  // objects are small, and an insertion sort needs no buffer for them.
  constexpr std::size_t small_object = 16;
  if (members_.size() <= small_object) {
    for (auto next = std::next(members_.begin()); next != members_.end(); ++next) {
      if (!key_less(*next, *std::prev(next))) {
        continue;
      }
      JsonMember moving = std::move(*next);
      auto hole = next;
      do {
        *hole = std::move(*std::prev(hole));
        --hole;
      } while (hole != members_.begin() && key_less(moving, *std::prev(hole)));
      *hole = std::move(moving);
    }
  } else {
    std::stable_sort(members_.begin(), members_.end(), key_less);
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
