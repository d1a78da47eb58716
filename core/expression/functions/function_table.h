#pragma once

// The built-in functions: the one list from which their kinds, call names, debug names,
// implementations and signatures all come (function_kind.h, the function registry, the debug
// text of opcodes). Adding a built-in is one row here and its implementation.
//
// Each row of a family with definitions is X(kind, call name, (implementation), signatures...):
//   kind            the enumerator, which is also the debug name ("Internal(StartsWith)")
//   call name       the name an expression calls it by, also its display text
//   implementation  in parentheses: a function of the arguments, or such a function of the
//                   arguments and a state value followed by the state
//   signatures      one or more {{parameter types}, return type}, written with the builders of
//                   registry/signature_types.h; several are overloads, tried in order
// The numbering is fixed by the row order: compiled code refers to functions by it.

#define QEL_INTERNAL_FUNCTION_TABLE(X)                                                           \
  X(Len, "len", (builtins::len), {{string()}, number()}, {{array_of(any())}, number()})          \
  X(Contains, "contains", (builtins::contains), {{string(), string()}, boolean()},               \
    {{array_of(any()), any()}, boolean()})                                                       \
  X(Flatten, "flatten", (builtins::flatten), {{array_of(any())}, array_of(any())})               \
  X(Upper, "upper", (builtins::upper), {{string()}, string()})                                   \
  X(Lower, "lower", (builtins::lower), {{string()}, string()})                                   \
  X(Trim, "trim", (builtins::trim), {{string()}, string()})                                      \
  X(StartsWith, "startsWith", (builtins::starts_with), {{string(), string()}, boolean()})        \
  X(EndsWith, "endsWith", (builtins::ends_with), {{string(), string()}, boolean()})              \
  X(Matches, "matches", (builtins::matches), {{string(), string()}, boolean()})                  \
  X(Extract, "extract", (builtins::extract), {{string(), string()}, array_of(string())})         \
  X(FuzzyMatch, "fuzzyMatch", (builtins::fuzzy_match), {{string(), string()}, number()},         \
    {{array_of(string()), string()}, array_of(number())})                                        \
  X(Split, "split", (builtins::split), {{string(), string()}, array_of(string())})               \
  X(Abs, "abs", (builtins::abs), {{number()}, number()})                                         \
  X(Sum, "sum", (builtins::sum), {{array_of(number())}, number()})                               \
  X(Avg, "avg", (builtins::avg), {{array_of(number())}, number()})                               \
  X(Min, "min", (builtins::min), {{array_of(number())}, number()}, {{array_of(date())}, date()}) \
  X(Max, "max", (builtins::max), {{array_of(number())}, number()}, {{array_of(date())}, date()}) \
  X(Rand, "rand", (builtins::rand), {{number()}, number()})                                      \
  X(Median, "median", (builtins::median), {{array_of(number())}, number()})                      \
  X(Mode, "mode", (builtins::mode), {{array_of(number())}, number()})                            \
  X(Floor, "floor", (builtins::floor), {{number()}, number()})                                   \
  X(Ceil, "ceil", (builtins::ceil), {{number()}, number()})                                      \
  X(Round, "round", (builtins::round), {{number()}, number()}, {{number(), number()}, number()}) \
  X(Trunc, "trunc", (builtins::trunc), {{number()}, number()}, {{number(), number()}, number()}) \
  X(IsNumeric, "isNumeric", (builtins::is_numeric), {{any()}, boolean()})                        \
  X(String, "string", (builtins::string), {{any()}, string()})                                   \
  X(Number, "number", (builtins::number), {{any()}, number()})                                   \
  X(Bool, "bool", (builtins::boolean), {{any()}, boolean()})                                     \
  X(Type, "type", (builtins::type), {{any()}, string()})                                         \
  X(Keys, "keys", (builtins::keys), {{object()}, array_of(string())},                            \
    {{array_of(any())}, array_of(number())})                                                     \
  X(Values, "values", (builtins::values), {{object()}, array_of(any())})                         \
  X(Date, "d", (builtin_d), {{}, date()}, {{any()}, date()}, {{any(), string()}, date()})

// The older date functions, kept for existing expressions.
#define QEL_DEPRECATED_FUNCTION_TABLE(X)                                                     \
  X(Date, "date", (deprecated_date), {{any()}, number()})                                    \
  X(Time, "time", (deprecated_time), {{any()}, number()})                                    \
  X(Duration, "duration", (deprecated_duration), {{any()}, number()})                        \
  X(Year, "year", (deprecated_date_part_now<DeprecatedDatePart::Year>), {{any()}, number()}) \
  X(DayOfWeek, "dayOfWeek", (deprecated_date_part_now<DeprecatedDatePart::DayOfWeek>),       \
    {{any()}, number()})                                                                     \
  X(DayOfMonth, "dayOfMonth", (deprecated_date_part_now<DeprecatedDatePart::DayOfMonth>),    \
    {{any()}, number()})                                                                     \
  X(DayOfYear, "dayOfYear", (deprecated_date_part_now<DeprecatedDatePart::DayOfYear>),       \
    {{any()}, number()})                                                                     \
  X(WeekOfYear, "weekOfYear", (deprecated_date_part_now<DeprecatedDatePart::WeekOfYear>),    \
    {{any()}, number()})                                                                     \
  X(MonthOfYear, "monthOfYear", (deprecated_date_part_now<DeprecatedDatePart::MonthOfYear>), \
    {{any()}, number()})                                                                     \
  X(MonthString, "monthString", (deprecated_date_part_now<DeprecatedDatePart::MonthString>), \
    {{any()}, string()})                                                                     \
  X(DateString, "dateString", (deprecated_date_part_now<DeprecatedDatePart::DateString>),    \
    {{any()}, string()})                                                                     \
  X(WeekdayString, "weekdayString",                                                          \
    (deprecated_date_part_now<DeprecatedDatePart::WeekdayString>), {{any()}, string()})      \
  X(StartOf, "startOf", (deprecated_start_of), {{any(), string()}, number()})                \
  X(EndOf, "endOf", (deprecated_end_of), {{any(), string()}, number()})

// Functions whose second argument is evaluated per element: compiled into their own
// instructions, so they have neither implementation nor signatures. X(kind, call name).
#define QEL_CLOSURE_FUNCTION_TABLE(X) \
  X(All, "all")                       \
  X(None, "none")                     \
  X(Some, "some")                     \
  X(One, "one")                       \
  X(Filter, "filter")                 \
  X(Map, "map")                       \
  X(FlatMap, "flatMap")               \
  X(Count, "count")
