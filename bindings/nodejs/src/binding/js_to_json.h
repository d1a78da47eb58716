#pragma once

// JavaScript values into JSON values, as contexts and other data enter the module.
//
// Booleans and strings stay as they are. A number that is whole and lies in 0 .. 2^32 - 1 or
// -2^31 .. -1 becomes that integer, any other finite number its shortest round-trip decimal text
// (whole numbers as JavaScript prints them: 2^60 is 1152921504606847000); NaN and the infinities
// are refused. Arrays, and proxies of arrays (as JSON.stringify sees them), become arrays, and
// other objects objects of their own enumerable string-keyed properties, leaving out properties
// whose value is undefined. Undefined (as the whole value or an array element), symbols,
// functions, externals and bigints are refused with InvalidArg. So are values nesting deeper
// than limits::max_value_depth, values that contain themselves and values holding more than
// limits::max_converted_values values. Exceptions raised by getters or proxies pass through.
//
// Each object or array is read once, however many places hold it: the result is a JsonGraph in
// which it stays shared, and its getters run once.
//
// Contexts are read by the walk of context_text.h (these rules, written in JavaScript) and the
// text it writes; documents and handler answers by a walk over Node-API here.

#include <node_api.h>

#include <cstdint>
#include <expected>

#include "bindings/nodejs/src/binding/context_text.h"
#include "bindings/nodejs/src/binding/error_value.h"
#include "core/types/json/json_graph.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

std::expected<types::JsonGraph, ErrorValue> js_to_json_graph(
    napi_env env, napi_value value, WholeNumbers whole = WholeNumbers::AsPrinted);

// The graph as a tree, refused with InvalidArg when copying the containers it repeats at each
// place would make it hold more than limits::max_converted_values values.
std::expected<types::JsonValue, ErrorValue> json_tree(const types::JsonGraph& graph);

// js_to_json_graph, then json_tree.
std::expected<types::JsonValue, ErrorValue> js_to_json(
    napi_env env, napi_value value, WholeNumbers whole = WholeNumbers::AsPrinted);

// A custom handler's answer (its output or trace data). As a context, except that an object's
// members are the enumerable string-keyed properties Node-API lists for it (inherited ones
// included, in the order for-in takes them), and undefined is refused wherever it stands,
// members included, with the message a context gives for undefined.
std::expected<types::JsonValue, ErrorValue> js_answer_to_json(napi_env env, napi_value value);

// A decision document given as a JavaScript object. Unlike a context, undefined (anywhere)
// becomes null; a number within the double epsilon of a whole number becomes that integer,
// clamped to the signed 64-bit range, any other its shortest text, NaN and the infinities null.
// Symbols, functions, externals and bigints are refused with InvalidArg and "typeof Function
// value could not be deserialized" (kind names Symbol, Function, External, Unknown); values that
// contain themselves as for contexts, and nesting beyond the document reader's budget with its
// own "recursion limit exceeded". The document is a tree: an object met at several places is
// copied at each, within the budget of json_tree.
std::expected<types::JsonValue, ErrorValue> js_document_to_json(napi_env env, napi_value value);

enum class ContextArgument : std::uint8_t {
  Optional,  // a missing argument, undefined and null all give null
  Required,  // null gives null; undefined (or a missing argument) is refused
};

// The context's text (a missing one as null); it becomes Variables where the evaluation runs.
std::expected<ContextText, ErrorValue> read_context_argument(napi_env env, napi_value value,
                                                             ContextArgument presence);

}  // namespace qel::bindings
