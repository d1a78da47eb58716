#pragma once

// What the content readers share: their result type, their error texts and the reading of
// single values.
// A content reader fails with the message alone; the document reader adds the position (the
// end of the node whose members were being read) when the document came as text.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/types/decision/shared.h"
#include "core/types/decision/untyped_value.h"
#include "core/types/json/json_data_errors.h"

namespace qel::types {

template <class T>
using ContentRead = std::expected<T, std::string>;

inline std::unexpected<std::string> content_error(std::string message) {
  return std::unexpected(std::move(message));
}

inline std::unexpected<std::string> invalid_type(const UntypedValue& found,
                                                 std::string_view expectation) {
  return content_error(json_invalid_type_message(untyped_found_text(found), expectation));
}

inline std::unexpected<std::string> missing_field(std::string_view field) {
  return content_error(json_missing_field_message(field));
}

inline std::unexpected<std::string> duplicate_field(std::string_view field) {
  return content_error(json_duplicate_field_message(field));
}

// A JSON string, else invalid type "a string".
ContentRead<SharedString> take_string(UntypedValue& value);
// A JSON boolean, else invalid type "a boolean".
ContentRead<bool> take_bool(const UntypedValue& value);

// An array form with more elements than its record has members: the array's length, and
// "1 element in sequence" or "<members> elements in sequence".
std::unexpected<std::string> too_many_elements(std::size_t length, std::size_t members);

// An enumeration of unit variants, given as the variant's text or as an object of one member
// whose key is the text and whose value is null or {}. Gives the index of the variant in `names`.
ContentRead<std::size_t> read_unit_variant(UntypedValue& value,
                                           std::span<const std::string_view> names);

}  // namespace qel::types
