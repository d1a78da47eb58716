#pragma once

// The work of the six expression and template functions, without JavaScript: a context as a
// JSON value in, the result as a JSON value (or the error's message) out. Both the synchronous
// forms (on the JavaScript thread) and the promise forms (on a runtime thread) run these; each
// call makes its own evaluation environment and keeps nothing.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/types/json/json_graph.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

enum class BodyFailureKind : std::uint8_t {
  Evaluation,         // the message is the expression's or template's error JSON text
  ContextConversion,  // the context holds a number the exact decimal type cannot hold (1e30)
};

struct BodyFailure {
  BodyFailureKind kind;
  std::string message;
};

using BodyResult = std::expected<types::JsonValue, BodyFailure>;

// The context's repeated containers stay shared in the evaluation.
BodyResult run_expression(std::string_view source, const types::JsonGraph& context);
// The value is a JSON boolean.
BodyResult run_unary_expression(std::string_view source, const types::JsonGraph& context);
BodyResult run_template(std::string_view source, const types::JsonGraph& context);

}  // namespace qel::bindings
