#pragma once

// Error texts of the typed readers: the readers that take JSON as records with known members
// rather than as free-form values. Every typed reader words its errors through these functions,
// so that the same kind of error reads the same everywhere:
//
//   invalid type     "invalid type: <found>, expected <expectation>"
//   invalid value    "invalid value: <found>, expected <expectation>"
//   invalid length   "invalid length <count>, expected <expectation>"
//   missing field    "missing field `<name>`"
//   duplicate field  "duplicate field `<name>`"
//   unknown variant  "unknown variant `<text>`, expected one of `<first>`, `<second>`, ..."
//
// <found> names the value that was met: "null", "boolean `true`", "boolean `false`",
// "number `<its text as written>`", "string", "array" or "object". Strings are not quoted into
// the message: they can be long, and the expectation already says what was wanted instead.
// An expectation is a short phrase naming what was wanted ("a string", "struct DecisionNode").

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/types/json/json_value.h"

namespace qel::types {

// `literal` is the number's text or "true"/"false" for booleans; other kinds ignore it.
std::string json_found_text(JsonKind kind, std::string_view literal = {});
// The found text of a held value.
std::string json_found_text(const JsonValue& value);

std::string json_invalid_type_message(std::string_view found, std::string_view expectation);
std::string json_invalid_value_message(std::string_view found, std::string_view expectation);
std::string json_invalid_length_message(std::size_t count, std::string_view expectation);
std::string json_missing_field_message(std::string_view field);
std::string json_duplicate_field_message(std::string_view field);
std::string json_unknown_variant_message(std::string_view variant,
                                         std::span<const std::string_view> accepted);

}  // namespace qel::types
