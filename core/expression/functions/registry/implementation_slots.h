#pragma once

// Where each built-in's code is plugged in. The registries wrap these pointers into the
// definitions' implementations; a null slot is a function whose code is not written yet, which
// the definition reports (`has_implementation`) and which fails when called.

#include "core/expression/functions/definition/function_definition.h"
#include "core/expression/functions/function_kind.h"
#include "core/expression/functions/method_kind.h"

namespace qel::expression {

using BuiltinFunction = FunctionResult (*)(Arguments arguments);
using DateComparisonFunction = FunctionResult (*)(Arguments arguments, DateComparison comparison);
using DateGetterFunction = FunctionResult (*)(Arguments arguments, DateGetter getter);

BuiltinFunction internal_function_slot(InternalFunction function) noexcept;
BuiltinFunction deprecated_function_slot(DeprecatedFunction function) noexcept;
// For the methods with an implementation of their own (rows add ... tz); null for the others.
BuiltinFunction date_method_slot(DateMethod method) noexcept;
// The one implementation of isSame ... isSameOrAfter, and the one of second ... isLeapYear.
DateComparisonFunction date_comparison_slot() noexcept;
DateGetterFunction date_getter_slot() noexcept;

// The text an unfilled implementation fails with.
FunctionError unimplemented_error(std::string_view name);

}  // namespace qel::expression
