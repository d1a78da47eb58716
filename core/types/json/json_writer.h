#pragma once

// Compact JSON text (no whitespace at all) of a JsonValue, and the string escaping that every
// JSON writer of the engine shares, so that all of them escape alike.

#include <string>
#include <string_view>

#include "core/types/json/json_value.h"

namespace qel::types {

// Appends `text` as a quoted JSON string. Escaped: the double quote and the backslash, \b \t \n
// \f \r, and every other byte below 32 as \u00XX (lowercase hex). Everything else (the slash,
// DEL, all non-ASCII bytes) is copied unchanged.
void append_json_string(std::string& out, std::string_view text);

// Appends the compact text of `value`: numbers as their stored text, object members in key order.
void write_json_text(const JsonValue& value, std::string& out);

}  // namespace qel::types
