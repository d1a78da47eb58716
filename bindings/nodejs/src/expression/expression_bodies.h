#pragma once

// The work of the six expression and template functions, without JavaScript: a context in (the
// walk's text, made into Variables on the thread that runs the body), the result as a JSON value (or the error's message) out. Both the synchronous
// forms (on the JavaScript thread) and the promise forms (on a runtime thread) run these. Each
// thread keeps the Programs of the sources it has run and one warm isolate (program_cache.h);
// nothing of a call's context is kept after it.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "bindings/nodejs/src/binding/context_text.h"
#include "core/types/json/json_value.h"
#include "core/types/variable/variable.h"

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

// The context's Variables, made on the thread that runs the body; its repeated containers stay
// shared. A number the exact decimal type cannot hold fails with ContextConversion.
std::expected<types::Variable, BodyFailure> body_context(const ContextText& context);

BodyResult run_expression(std::string_view source, types::Variable context);
// The value is a JSON boolean.
BodyResult run_unary_expression(std::string_view source, types::Variable context);
BodyResult run_template(std::string_view source, types::Variable context);

}  // namespace qel::bindings
