#pragma once

// Results on their way back to JavaScript as JSON text: written on the thread that made the
// result, which also frees the result there, and made a JavaScript value on the JavaScript
// thread by JSON.parse (parse_result_text, json_to_js.h), in one call where a property-by-
// property conversion makes a Node-API call for every key and value.
//
// The JavaScript value is the one json_to_js makes of the same JSON value: own data properties
// in the value's key order ("__proto__" stays a key), numbers as their nearest double, an integer
// from 2^63 to 2^64 - 1 as a string of its digits. A number beyond the largest finite double and
// nesting deeper than limits::max_value_depth are refused, with json_to_js's messages, when the
// text is written.

#include <expected>
#include <string>

#include "core/engine/response/evaluation_error.h"
#include "core/types/json/json_value.h"
#include "core/types/variable/trace_mode.h"

namespace qel::bindings {

// "Result nests deeper than 127 levels".
std::string result_too_deep_text();

// Any thread. A refusal is its message.
std::expected<std::string, std::string> write_result_text(const types::JsonValue& value);

// The text of the response's success JSON (response_json), written from the response's values
// without making that JSON value first: the same text write_result_text gives of it. The
// response's thread.
std::expected<std::string, std::string> write_response_text(engine::DecisionGraphResponse response,
                                                            types::TraceMode mode);

}  // namespace qel::bindings
