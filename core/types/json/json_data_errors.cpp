/*
 * Builds the error sentences of the typed readers by plain concatenation. A value is first turned
 * into a short description by json_found_text, and that text is then passed to the invalid-type or
 * invalid-value function together with the expectation. The remaining functions take a name or a
 * count directly.
 */
#include "core/types/json/json_data_errors.h"

#include <charconv>

namespace qel::types {

namespace {

// The prefix must bring its own trailing space, and backticks inside `text` are copied unchanged.
std::string quoted(std::string_view prefix, std::string_view text) {
  std::string message(prefix);
  message += '`';
  message += text;
  message += '`';
  return message;
}

}  // namespace

std::string json_found_text(JsonKind kind, std::string_view literal) {
  switch (kind) {
    case JsonKind::Null:
      return "null";
    case JsonKind::Bool:
      return quoted("boolean ", literal);
    case JsonKind::Number:
      return quoted("number ", literal);
    case JsonKind::String:
      return "string";
    case JsonKind::Array:
      return "array";
    case JsonKind::Object:
      return "object";
  }
  // Reached only if `kind` holds none of the enumerators above.
  return "value";
}

std::string json_found_text(const JsonValue& value) {
  // Tests the pointer, not the flag, so a held false is still described as "boolean `false`".
  if (const bool* flag = value.as_bool()) {
    return json_found_text(JsonKind::Bool, *flag ? "true" : "false");
  }
  if (const JsonNumber* number = value.as_number()) {
    return json_found_text(JsonKind::Number, number->text());
  }
  // Null, strings, arrays and objects are left, and their descriptions use no literal.
  return json_found_text(value.kind());
}

std::string json_invalid_type_message(std::string_view found, std::string_view expectation) {
  std::string message = "invalid type: ";
  message += found;
  message += ", expected ";
  message += expectation;
  return message;
}

std::string json_invalid_value_message(std::string_view found, std::string_view expectation) {
  std::string message = "invalid value: ";
  message += found;
  message += ", expected ";
  message += expectation;
  return message;
}

std::string json_invalid_length_message(std::size_t count, std::string_view expectation) {
  // A 64-bit count has at most 20 digits, so the conversion fits. std::to_chars writes no
  // terminator, which is why the digits are appended by length.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, count);
  std::string message = "invalid length ";
  message.append(digits, written.ptr);
  message += ", expected ";
  message += expectation;
  return message;
}

std::string json_missing_field_message(std::string_view field) {
  return quoted("missing field ", field);
}

std::string json_duplicate_field_message(std::string_view field) {
  return quoted("duplicate field ", field);
}

std::string json_unknown_variant_message(std::string_view variant,
                                         std::span<const std::string_view> accepted) {
  std::string message = quoted("unknown variant ", variant);
  message += ", expected one of ";
  // Puts the separator before each name but the first: two names give "`first`, `collect`", and an
  // empty list adds nothing.
  bool first = true;
  for (std::string_view name : accepted) {
    if (!first) {
      message += ", ";
    }
    first = false;
    message += '`';
    message += name;
    message += '`';
  }
  return message;
}

}  // namespace qel::types
