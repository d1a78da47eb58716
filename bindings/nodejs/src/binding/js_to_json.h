#pragma once

// JavaScript values into JSON values, as contexts and other data enter the module.
//
// Booleans and strings stay as they are. A number that is whole and lies in 0 .. 2^32 - 1 or
// -2^31 .. -1 becomes that integer, any other finite number its shortest round-trip decimal text;
// NaN and the infinities are refused. Arrays become arrays, and other objects objects of their
// own enumerable string-keyed properties, leaving out properties whose value is undefined.
// Undefined (as the whole value or an array element), symbols, functions, externals and bigints
// are refused with InvalidArg. So are values nesting deeper than limits::max_value_depth and
// values that contain themselves. Exceptions raised by getters or proxies pass through.

#include <node_api.h>

#include <cstdint>
#include <expected>

#include "bindings/nodejs/src/binding/error_value.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

std::expected<types::JsonValue, ErrorValue> js_to_json(napi_env env, napi_value value);

// A decision document given as a JavaScript object. Unlike a context, undefined (anywhere)
// becomes null; a number within the double epsilon of a whole number becomes that integer,
// clamped to the signed 64-bit range, any other its shortest text, NaN and the infinities null.
// Symbols, functions, externals and bigints are refused with InvalidArg and "typeof Function
// value could not be deserialized" (kind names Symbol, Function, External, Unknown); values that
// contain themselves as for contexts, and nesting beyond the document reader's budget with its
// own "recursion limit exceeded".
std::expected<types::JsonValue, ErrorValue> js_document_to_json(napi_env env, napi_value value);

enum class ContextArgument : std::uint8_t {
  Optional,  // a missing argument, undefined and null all give null
  Required,  // null gives null; undefined (or a missing argument) is refused
};

std::expected<types::JsonValue, ErrorValue> read_context_argument(napi_env env, napi_value value,
                                                                  ContextArgument presence);

}  // namespace qel::bindings
