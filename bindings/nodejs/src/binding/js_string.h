#pragma once

// Reading JavaScript strings as UTF-8 text, and naming the kind of a JavaScript value for the
// messages of refused arguments.

#include <node_api.h>

#include <expected>
#include <string>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// "undefined", "null", "boolean", "number", "string", "symbol", "object", "array", "function",
// "external", "bigint".
std::string_view value_kind_name(napi_env env, napi_value value) noexcept;

// The text of a value known to be a string. A lone UTF-16 surrogate has no UTF-8 form; rather
// than let it become U+FFFD silently (changing what the caller wrote), the string is refused
// with InvalidArg.
std::expected<std::string, ErrorValue> string_text(napi_env env, napi_value string);

// What String(value) gives; empty when that throws (a symbol, a toString that throws), whose
// exception is cleared.
std::string string_form(napi_env env, napi_value value);

// An argument that must be a string: anything else is refused with StringExpected and a message
// naming what was received ("Expected a string, received number").
std::expected<std::string, ErrorValue> read_string_argument(napi_env env, napi_value value);

}  // namespace qel::bindings
