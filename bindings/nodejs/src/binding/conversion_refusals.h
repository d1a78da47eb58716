#pragma once

// The refusals of the conversions of JavaScript values into JSON values, each with status
// InvalidArg and its message, shared by the context walk (context_text.h) and the conversions
// of js_to_json.h so that a refused value reads the same whichever road it took.

#include <cstddef>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// "Cannot convert " + what + " into a JSON value" ("undefined", "a symbol", "NaN", ...).
ErrorValue refused_value(std::string_view what);
// "Value contains itself (a cyclic object or array)".
ErrorValue refused_cycle();
// "Value nests deeper than 127 levels".
ErrorValue refused_depth();
// "Value holds more than 16777216 values", followed by `how`.
ErrorValue refused_size(std::string_view how = {});
// "String holds a lone UTF-16 surrogate at index " + index.
ErrorValue refused_lone_surrogate(std::size_t index);

}  // namespace qel::bindings
