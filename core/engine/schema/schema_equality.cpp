#include "core/engine/schema/schema_equality.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/schema/number_reading.h"
#include "core/types/support/siphash.h"
#include "core/types/support/stack_growth.h"

namespace qel::engine::schema {

namespace {

// One text per numeric value, however the number is spelt. A text outside the number grammar
// (never made by our readers) stands for itself.
std::string number_key(const types::JsonNumber& number) {
  DecimalParts parts;
  if (!read_decimal_parts(number.text(), parts)) return "?" + number.text();
  if (parts.is_zero()) return "0";
  std::string key = parts.negative ? "-" : "";
  key += parts.digits;
  key += 'e';
  key += std::to_string(parts.exponent);
  return key;
}

void append_word(std::string& out, std::uint64_t word) {
  char bytes[sizeof word];
  std::memcpy(bytes, &word, sizeof word);
  out.append(bytes, sizeof word);
}

class ValueHasher {
 public:
  explicit ValueHasher(types::HashSeed seed) noexcept : seed_(seed) {}

  // Each value hashes a tag, then its content; a container hashes the hashes of its parts, so
  // that no two different values feed the same bytes.
  std::uint64_t hash(const types::JsonValue& value) const {
    return types::with_stack_growth([&]() -> std::uint64_t {
      std::string bytes;
      switch (value.kind()) {
        case types::JsonKind::Null:
          bytes = "n";
          break;
        case types::JsonKind::Bool:
          bytes = *value.as_bool() ? "t" : "f";
          break;
        case types::JsonKind::Number:
          bytes = "d" + number_key(*value.as_number());
          break;
        case types::JsonKind::String:
          bytes = "s" + *value.as_string();
          break;
        case types::JsonKind::Array:
          bytes = "a";
          for (const types::JsonValue& element : *value.as_array()) {
            append_word(bytes, hash(element));
          }
          break;
        case types::JsonKind::Object:
          bytes = "o";
          for (const types::JsonMember& member : *value.as_object()) {
            append_word(bytes, types::siphash13(seed_, member.key));
            append_word(bytes, hash(member.value));
          }
          break;
      }
      return types::siphash13(seed_, bytes);
    });
  }

 private:
  types::HashSeed seed_;
};

}  // namespace

bool schema_equal(const types::JsonValue& a, const types::JsonValue& b) {
  if (a.kind() != b.kind()) return false;
  return types::with_stack_growth([&]() -> bool {
    switch (a.kind()) {
      case types::JsonKind::Null:
        return true;
      case types::JsonKind::Bool:
        return *a.as_bool() == *b.as_bool();
      case types::JsonKind::Number:
        return *a.as_number() == *b.as_number() ||
               number_key(*a.as_number()) == number_key(*b.as_number());
      case types::JsonKind::String:
        return *a.as_string() == *b.as_string();
      case types::JsonKind::Array:
        return std::equal(a.as_array()->begin(), a.as_array()->end(), b.as_array()->begin(),
                          b.as_array()->end(), schema_equal);
      case types::JsonKind::Object:
        // Members are sorted by key, so equal objects list the same keys in the same order.
        return std::equal(a.as_object()->begin(), a.as_object()->end(), b.as_object()->begin(),
                          b.as_object()->end(),
                          [](const types::JsonMember& x, const types::JsonMember& y) {
                            return x.key == y.key && schema_equal(x.value, y.value);
                          });
    }
    return false;
  });
}

std::optional<std::pair<std::size_t, std::size_t>> first_equal_elements(
    const types::JsonArray& elements) {
  const ValueHasher hasher(types::next_map_seed());
  struct Hashed {
    std::uint64_t hash;
    std::size_t index;
  };
  std::vector<Hashed> hashed;
  hashed.reserve(elements.size());
  for (std::size_t index = 0; index < elements.size(); ++index) {
    hashed.push_back({hasher.hash(elements[index]), index});
  }
  std::sort(hashed.begin(), hashed.end(), [](const Hashed& x, const Hashed& y) {
    return x.hash != y.hash ? x.hash < y.hash : x.index < y.index;
  });

  std::optional<std::pair<std::size_t, std::size_t>> first;
  // Within a run of equal hashes (in index order), each element joins the first earlier one it
  // equals; the earliest element of a run that has an equal is the pair's first index.
  std::vector<std::size_t> distinct;
  for (std::size_t run = 0; run < hashed.size();) {
    std::size_t end = run + 1;
    while (end < hashed.size() && hashed[end].hash == hashed[run].hash) ++end;
    distinct.clear();
    for (std::size_t at = run; at < end; ++at) {
      const std::size_t index = hashed[at].index;
      const auto equal = std::find_if(distinct.begin(), distinct.end(), [&](std::size_t earlier) {
        return schema_equal(elements[earlier], elements[index]);
      });
      if (equal == distinct.end()) {
        distinct.push_back(index);
        continue;
      }
      // Only the first repeat of each distinct value can give the smallest pair; later ones of
      // the same value pair it with a larger second index.
      if (!first || *equal < first->first) first = std::pair(*equal, index);
    }
    run = end;
  }
  return first;
}

}  // namespace qel::engine::schema
