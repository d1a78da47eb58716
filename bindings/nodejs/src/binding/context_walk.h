#pragma once

// The walk over a context, written in JavaScript (the context walker of builtins_script.h):
// reading a property there costs a few nanoseconds, where a Node-API call costs one crossing
// each, and the native side takes the whole context in one call as JSON text (context_text.h).
//
// Its rules are those of js_to_json.h for contexts: booleans and strings as they are; a whole
// number in 0 .. 2^32 - 1 or -2^31 .. -1 that integer, any other finite number its shortest
// round-trip text; NaN, the infinities, undefined (as the whole value or an array element),
// symbols, functions, externals, bigints and lone UTF-16 surrogates refused with InvalidArg;
// arrays (and proxies of arrays) as arrays, other objects as their own enumerable string-keyed
// properties, undefined members left out; getters and proxy traps run in the order
// JSON.stringify runs them, up to the first value refused, and an exception they raise passes
// through. Values that contain themselves, nest deeper than limits::max_value_depth or hold more
// than limits::max_converted_values values are refused.

#include <node_api.h>

#include <expected>

#include "bindings/nodejs/src/binding/context_text.h"
#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// JavaScript thread.
std::expected<ContextText, ErrorValue> write_context_text(napi_env env, napi_value value);

}  // namespace qel::bindings
