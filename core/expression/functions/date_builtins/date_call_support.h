#pragma once

// What the date built-ins share: turning the date library's errors into the call's error.

#include <expected>

#include "core/expression/functions/definition/function_definition.h"
#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/vm_date.h"

namespace qel::expression::date_call {

inline std::unexpected<FunctionError> failure(const DateError& error) {
  return std::unexpected(FunctionError{error.message()});
}

inline FunctionResult date_result(const std::expected<VmDate, DateError>& date) {
  if (!date) return failure(date.error());
  return date_variable(*date);
}

}  // namespace qel::expression::date_call
