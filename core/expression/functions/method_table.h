#pragma once

// The date methods: the one list from which their kinds, call names, debug names,
// implementations and signatures all come (method_kind.h, the method registry, the debug text of
// opcodes). Rows are written as in function_table.h: X(kind, call name, (implementation),
// signatures...). The receiver is every signature's first parameter and the call's argument 0.
//
// The five comparisons share one implementation told apart by a DateComparison, the seventeen
// reading methods one told apart by a DateGetter (whose order differs: Weekday follows Day).
// The numbering is fixed by the row order: compiled code refers to methods by it.

#define QEL_DATE_METHOD_TABLE(X)                                                                   \
  X(Add, "add", (date_method_add), {{date(), string()}, date()},                                   \
    {{date(), number(), duration_unit()}, date()})                                                 \
  X(Sub, "sub", (date_method_sub), {{date(), string()}, date()},                                   \
    {{date(), number(), duration_unit()}, date()})                                                 \
  X(Set, "set", (date_method_set), {{date(), duration_unit(), number()}, date()})                  \
  X(Format, "format", (date_method_format), {{date()}, string()}, {{date(), string()}, string()})  \
  X(StartOf, "startOf", (date_method_start_of), {{date(), duration_unit()}, date()})               \
  X(EndOf, "endOf", (date_method_end_of), {{date(), duration_unit()}, date()})                     \
  X(Diff, "diff", (date_method_diff), {{date(), date()}, number()},                                \
    {{date(), date(), duration_unit()}, number()})                                                 \
  X(Tz, "tz", (date_method_tz), {{date(), string()}, date()})                                      \
  X(IsSame, "isSame", (date_method_compare, DateComparison::IsSame),                               \
    {{date(), date()}, boolean()}, {{date(), date(), duration_unit()}, boolean()})                 \
  X(IsBefore, "isBefore", (date_method_compare, DateComparison::IsBefore),                         \
    {{date(), date()}, boolean()}, {{date(), date(), duration_unit()}, boolean()})                 \
  X(IsAfter, "isAfter", (date_method_compare, DateComparison::IsAfter),                            \
    {{date(), date()}, boolean()}, {{date(), date(), duration_unit()}, boolean()})                 \
  X(IsSameOrBefore, "isSameOrBefore", (date_method_compare, DateComparison::IsSameOrBefore),       \
    {{date(), date()}, boolean()}, {{date(), date(), duration_unit()}, boolean()})                 \
  X(IsSameOrAfter, "isSameOrAfter", (date_method_compare, DateComparison::IsSameOrAfter),          \
    {{date(), date()}, boolean()}, {{date(), date(), duration_unit()}, boolean()})                 \
  X(Second, "second", (date_method_get, DateGetter::Second), {{date()}, number()})                 \
  X(Minute, "minute", (date_method_get, DateGetter::Minute), {{date()}, number()})                 \
  X(Hour, "hour", (date_method_get, DateGetter::Hour), {{date()}, number()})                       \
  X(Day, "day", (date_method_get, DateGetter::Day), {{date()}, number()})                          \
  X(DayOfYear, "dayOfYear", (date_method_get, DateGetter::DayOfYear), {{date()}, number()})        \
  X(Week, "week", (date_method_get, DateGetter::Week), {{date()}, number()})                       \
  X(Weekday, "weekday", (date_method_get, DateGetter::Weekday), {{date()}, number()})              \
  X(Month, "month", (date_method_get, DateGetter::Month), {{date()}, number()})                    \
  X(Quarter, "quarter", (date_method_get, DateGetter::Quarter), {{date()}, number()})              \
  X(Year, "year", (date_method_get, DateGetter::Year), {{date()}, number()})                       \
  X(Timestamp, "timestamp", (date_method_get, DateGetter::Timestamp), {{date()}, number()})        \
  X(OffsetName, "offsetName", (date_method_get, DateGetter::OffsetName), {{date()}, string()})     \
  X(IsValid, "isValid", (date_method_get, DateGetter::IsValid), {{date()}, boolean()})             \
  X(IsYesterday, "isYesterday", (date_method_get, DateGetter::IsYesterday), {{date()}, boolean()}) \
  X(IsToday, "isToday", (date_method_get, DateGetter::IsToday), {{date()}, boolean()})             \
  X(IsTomorrow, "isTomorrow", (date_method_get, DateGetter::IsTomorrow), {{date()}, boolean()})    \
  X(IsLeapYear, "isLeapYear", (date_method_get, DateGetter::IsLeapYear), {{date()}, boolean()})
