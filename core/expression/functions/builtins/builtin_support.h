/*
 * Wraps a message as a failure that converts to the function's result type, and a size as a number
 * Variable, so an implementation can return either one directly.
 */
#pragma once

// Helpers the built-in implementations share.

#include <expected>
#include <string>

#include "core/expression/functions/definition/function_definition.h"
#include "core/types/decimal/decimal.h"
#include "core/types/variable/variable.h"

namespace qel::expression::builtins {

inline std::unexpected<FunctionError> failure(std::string message) {
  return std::unexpected(FunctionError{std::move(message)});
}

inline types::Variable count_variable(std::size_t count) {
  return types::Variable(types::Decimal::from_uint64(count));
}

}  // namespace qel::expression::builtins
