#pragma once

// The two readers of list arguments behind sum, avg, median, mode, min and max. Both copy the
// elements out while holding read access to the list, so the caller's list is never sorted or
// kept.

#include <variant>
#include <vector>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/vm/date/vm_date.h"
#include "core/types/decimal/decimal.h"

namespace qel::expression {

// The list of argument 0; every element a Number, else "Expected a number array".
ArgumentResult<std::vector<types::Decimal>> number_array_argument(Arguments arguments);

// The list of argument 0 as numbers or as dates, as its first element decides; a first element
// of another kind, or a later one of the other kind, fails with "Expected a number array". An
// empty list reads as an empty list of numbers.
using NumbersOrDates = std::variant<std::vector<types::Decimal>, std::vector<VmDate>>;
ArgumentResult<NumbersOrDates> number_or_date_array_argument(Arguments arguments);

}  // namespace qel::expression
