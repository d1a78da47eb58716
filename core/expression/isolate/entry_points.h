#pragma once

// Evaluating one source against one context without managing an isolate: each call makes its
// own and drops it, so nothing (arena, bytecode, reference cache) carries between calls.

#include <expected>
#include <string_view>

#include "core/expression/isolate/isolate_error.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

std::expected<types::Variable, IsolateError> evaluate_expression(std::string_view source,
                                                                 types::Variable context);

// The context must be an object with a member "$" (of any value); otherwise the result is
// MissingContextReference, before the source is looked at.
std::expected<bool, IsolateError> evaluate_unary_expression(std::string_view source,
                                                            types::Variable context);

}  // namespace qel::expression
