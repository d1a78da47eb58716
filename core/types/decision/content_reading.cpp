#include "core/types/decision/content_reading.h"

#include <utility>
#include <vector>

namespace qel::types {

ContentRead<SharedString> take_string(UntypedValue& value) {
  std::string* text = value.as_string();
  if (text == nullptr) {
    return invalid_type(value, "a string");
  }
  return SharedString(std::move(*text));
}

ContentRead<bool> take_bool(const UntypedValue& value) {
  const bool* flag = value.as_bool();
  if (flag == nullptr) {
    return invalid_type(value, "a boolean");
  }
  return *flag;
}

std::unexpected<std::string> too_many_elements(std::size_t length, std::size_t members) {
  std::string expectation = std::to_string(members);
  expectation += members == 1 ? " element in sequence" : " elements in sequence";
  return content_error(json_invalid_length_message(length, expectation));
}

ContentRead<std::size_t> read_unit_variant(UntypedValue& value,
                                           std::span<const std::string_view> names) {
  const auto index_of = [&](std::string_view text) -> ContentRead<std::size_t> {
    for (std::size_t index = 0; index < names.size(); ++index) {
      if (names[index] == text) {
        return index;
      }
    }
    return content_error(json_unknown_variant_message(text, names));
  };
  if (const std::string* text = value.as_string()) {
    return index_of(*text);
  }
  if (UntypedValue::Members* members = value.as_members()) {
    if (members->size() != 1) {
      return content_error(
          json_invalid_value_message(untyped_found_text(value), "map with a single key"));
    }
    UntypedMember& only = members->front();
    auto index = index_of(only.key);
    if (!index) {
      return index;
    }
    const UntypedValue::Members* inner = only.value.as_members();
    if (!only.value.is_null() && (inner == nullptr || !inner->empty())) {
      return invalid_type(only.value, "unit");
    }
    return index;
  }
  return invalid_type(value, "string or map");
}

}  // namespace qel::types
