#pragma once

// JSON values into JavaScript values, as results leave the module.
//
// Null, booleans, strings, arrays and objects map to their JavaScript kinds; an object's
// properties are made in the JSON value's ascending key order, always as own data properties (a
// key "__proto__" stays a key). A number becomes the nearest double, as JSON.parse reads its
// text, except an integer from 2^63 to 2^64 - 1, which becomes a string of its digits; a number
// beyond the largest finite double is refused.

#include <node_api.h>

#include <expected>
#include <string>

#include "bindings/nodejs/src/binding/error_value.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

std::expected<napi_value, ErrorValue> json_to_js(napi_env env, const types::JsonValue& value);

// The value of a text write_result_text made (result_text.h), by JSON.parse as the module found
// it when it loaded: the value json_to_js makes of the same JSON value.
std::expected<napi_value, ErrorValue> parse_result_text(napi_env env, const std::string& text);

}  // namespace qel::bindings
