#pragma once

// The date built-ins of the expression language: the constructor `d`, the thirty date methods and
// the fourteen older date functions. They read their calls with the argument accessors and leave
// the date work to the date library (vm/date); the registry plugs them into the definitions.
//
// Each has a form that takes the date environment (zone database, local zone, clock), so that
// tests can fix the clock and the local zone, and the form the registry calls, which uses the
// process's environment.

#include <cstdint>

#include "core/expression/functions/definition/function_definition.h"
#include "core/expression/functions/method_kind.h"
#include "core/expression/vm/date/date_environment.h"

namespace qel::expression {

// d(), d(value), d(value, zone_name).
FunctionResult builtin_d(Arguments arguments, const DateEnvironment& environment);
FunctionResult builtin_d(Arguments arguments);

// The date methods; the receiver is argument 0.
FunctionResult date_method_add(Arguments arguments);
FunctionResult date_method_sub(Arguments arguments);
FunctionResult date_method_set(Arguments arguments);
FunctionResult date_method_format(Arguments arguments);
FunctionResult date_method_start_of(Arguments arguments);
FunctionResult date_method_end_of(Arguments arguments);
FunctionResult date_method_diff(Arguments arguments, const DateEnvironment& environment);
FunctionResult date_method_diff(Arguments arguments);
FunctionResult date_method_tz(Arguments arguments, const DateEnvironment& environment);
FunctionResult date_method_tz(Arguments arguments);
// isSame, isBefore, isAfter, isSameOrBefore, isSameOrAfter.
FunctionResult date_method_compare(Arguments arguments, DateComparison comparison,
                                   const DateEnvironment& environment);
FunctionResult date_method_compare(Arguments arguments, DateComparison comparison);
// second ... isLeapYear.
FunctionResult date_method_get(Arguments arguments, DateGetter getter,
                               const DateEnvironment& environment);
FunctionResult date_method_get(Arguments arguments, DateGetter getter);

// The older date functions: plain UTC date-times, Unix seconds, and "now" for the current
// instant.
FunctionResult deprecated_date(Arguments arguments, const DateEnvironment& environment);
FunctionResult deprecated_date(Arguments arguments);
FunctionResult deprecated_time(Arguments arguments, const DateEnvironment& environment);
FunctionResult deprecated_time(Arguments arguments);
FunctionResult deprecated_duration(Arguments arguments);

enum class DeprecatedDatePart : std::uint8_t {
  Year,
  DayOfWeek,
  DayOfMonth,
  DayOfYear,
  WeekOfYear,
  MonthOfYear,
  MonthString,
  DateString,
  WeekdayString,
};
// year, dayOfWeek, dayOfMonth, dayOfYear, weekOfYear, monthOfYear, monthString, dateString,
// weekdayString.
FunctionResult deprecated_date_part(Arguments arguments, DeprecatedDatePart part,
                                    const DateEnvironment& environment);
// One of them as the registry calls it, reading "now" from the process's clock and zone.
template <DeprecatedDatePart Part>
FunctionResult deprecated_date_part_now(Arguments arguments) {
  return deprecated_date_part(arguments, Part, DateEnvironment::process());
}

enum class PeriodEdge : std::uint8_t { Start, End };
// startOf and endOf as functions: Unix seconds of the period's first or last second.
FunctionResult deprecated_period_edge(Arguments arguments, PeriodEdge edge,
                                      const DateEnvironment& environment);
FunctionResult deprecated_start_of(Arguments arguments);
FunctionResult deprecated_end_of(Arguments arguments);

}  // namespace qel::expression
