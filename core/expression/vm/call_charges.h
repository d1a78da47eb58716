#pragma once

// What a call of a built-in costs the run beyond walking its arguments' top levels, and what the
// values it made cost the memory budget. Internal to the machine.

#include <cstdint>
#include <span>

#include "core/expression/functions/function_kind.h"
#include "core/expression/functions/method_kind.h"
#include "core/types/variable/variable.h"

namespace qel::expression::vm_detail {

// Steps of the work a call does on top of one step per element, member or 16 bytes of its
// arguments: quadratic comparisons by their real size, sorting by n log n, regular expressions
// by compilation and by what their search can cost, case mapping and splitting per byte, and
// the date functions by the time zone and calendar arithmetic behind each call.
std::uint64_t function_work_steps(const FunctionKind& kind,
                                  std::span<const types::Variable> arguments);

// Steps of a date method call on top of its arguments.
std::uint64_t method_work_steps(DateMethod method);

// Memory units of the values a call made: the texts, arrays and objects of its result that
// nothing else holds. Parts it shares with its arguments or the context were paid for when they
// were made.
std::uint64_t made_value_units(const types::Variable& result);

}  // namespace qel::expression::vm_detail
