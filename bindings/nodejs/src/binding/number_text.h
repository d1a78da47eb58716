#pragma once

// Numbers between JavaScript doubles and the exact number texts of JSON values.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/types/json/json_value.h"

namespace qel::bindings {

enum class NumberRefusal : std::uint8_t { NotANumber, PositiveInfinity, NegativeInfinity };

// "NaN", "Infinity", "-Infinity": how JavaScript writes the refused value.
std::string_view number_refusal_text(NumberRefusal refusal) noexcept;

// A whole number in 0 .. 2^32 - 1 becomes that unsigned integer, one in -2^31 .. -1 that signed
// integer; every other finite number the shortest decimal text that reads back as the same
// double, so 0.1 stays 0.1 rather than 0.1000000000000000055511151231257827.
std::expected<types::JsonNumber, NumberRefusal> json_number_from_double(double value);

// As json_number_from_double, except that a whole number outside the 32-bit ranges stays a
// floating-point number: its shortest digits in scientific form ("1e+20", "5e+09"), which
// json_to_js reads back as the same double, where the integer text would come back as a string
// of digits from 2^63 on.
std::expected<types::JsonNumber, NumberRefusal> floating_json_number_from_double(double value);

// How numbers of a document given as a JavaScript object enter its JSON value. A number within
// the double epsilon of its truncation is whole and becomes that integer, clamped to the signed
// 64-bit range (so 1e30 becomes 9223372036854775807); any other finite number its shortest
// round-trip text. NaN and the infinities, which no JSON number can hold, become null (nullopt),
// as JSON.stringify writes them.
std::optional<types::JsonNumber> document_number_from_double(double value);

// A result number on its way into JavaScript: the nearest double, as JSON.parse reads the same
// text, or for an integer from 2^63 to 2^64 - 1 its digits (a double would silently lose them,
// and these are the values callers carry as 64-bit identifiers). Whole numbers past the 64-bit
// ranges are doubles too: most of them came in from JavaScript as doubles (1e20), and go back as
// the same ones.
using JsNumberForm = std::variant<double, std::string>;

enum class NumberTextError : std::uint8_t {
  OutOfRange,  // beyond the largest finite double: no JavaScript form is given
  Malformed,   // not a JSON number; values made by the engine never are
};

std::expected<JsNumberForm, NumberTextError> js_number_form(std::string_view text);

// The message of a number refused by js_number_form: "Number 1e400 has no JavaScript form: ...".
std::string js_number_refusal_text(const std::string& text, NumberTextError error);

}  // namespace qel::bindings
