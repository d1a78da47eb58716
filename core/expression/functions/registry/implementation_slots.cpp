/*
 * Maps each function or method kind to the address of the code that runs it. The kind's enum value
 * is the index into a constant table, so table order has to follow enum order: two swapped entries
 * still compile, and each name then runs the other's code. Date comparisons and date getters need
 * no table, since one function serves each group and gets the exact kind as a second argument. The
 * error builder supplies the text for a slot that is null.
 */
#include "core/expression/functions/registry/implementation_slots.h"

#include <array>
#include <cstddef>

#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/date_builtins/date_builtins.h"

namespace qel::expression {

namespace {

// Fill a slot with the address of the function's implementation as it is written.
constexpr std::array<BuiltinFunction, internal_function_count> internal_slots{
    builtins::len,
    builtins::contains,
    builtins::flatten,
    builtins::upper,
    builtins::lower,
    builtins::trim,
    builtins::starts_with,  // startsWith
    builtins::ends_with,  // endsWith
    builtins::matches,
    builtins::extract,
    builtins::fuzzy_match,  // fuzzyMatch
    builtins::split,
    builtins::abs,
    builtins::sum,
    builtins::avg,
    builtins::min,
    builtins::max,
    builtins::rand,
    builtins::median,
    builtins::mode,
    builtins::floor,
    builtins::ceil,
    builtins::round,
    builtins::trunc,
    builtins::is_numeric,  // isNumeric
    builtins::string,
    builtins::number,
    builtins::boolean,  // bool
    builtins::type,
    builtins::keys,
    builtins::values,
    builtin_d,
};

// The nine date-part entries are instances of one template. The part is fixed at compile time
// because a BuiltinFunction receives arguments only. A list shorter than the count would still
// compile and leave null slots at its end.
constexpr std::array<BuiltinFunction, deprecated_function_count> deprecated_slots{
    deprecated_date,
    deprecated_time,
    deprecated_duration,
    deprecated_date_part_now<DeprecatedDatePart::Year>,
    deprecated_date_part_now<DeprecatedDatePart::DayOfWeek>,
    deprecated_date_part_now<DeprecatedDatePart::DayOfMonth>,
    deprecated_date_part_now<DeprecatedDatePart::DayOfYear>,
    deprecated_date_part_now<DeprecatedDatePart::WeekOfYear>,
    deprecated_date_part_now<DeprecatedDatePart::MonthOfYear>,
    deprecated_date_part_now<DeprecatedDatePart::MonthString>,
    deprecated_date_part_now<DeprecatedDatePart::DateString>,
    deprecated_date_part_now<DeprecatedDatePart::WeekdayString>,
    deprecated_start_of,  // startOf
    deprecated_end_of,  // endOf
};

// Methods add ... tz; the comparison and reading methods share the two slots below.
constexpr std::array<BuiltinFunction, 8> date_method_slots{
    date_method_add,
    date_method_sub,
    date_method_set,
    date_method_format,
    date_method_start_of,  // startOf
    date_method_end_of,  // endOf
    date_method_diff,
    date_method_tz,
};

constexpr DateComparisonFunction date_comparison = date_method_compare;
constexpr DateGetterFunction date_getter = date_method_get;

}  // namespace

// There is no range check, so the value must be a real enumerator below internal_function_count.
BuiltinFunction internal_function_slot(InternalFunction function) noexcept {
  return internal_slots[static_cast<std::size_t>(function)];
}

BuiltinFunction deprecated_function_slot(DeprecatedFunction function) noexcept {
  return deprecated_slots[static_cast<std::size_t>(function)];
}

// Number 7 gives `date_method_tz`; from 8 on the result is null instead of a read past the table.
BuiltinFunction date_method_slot(DateMethod method) noexcept {
  const auto number = static_cast<std::size_t>(method);
  return number < date_method_slots.size() ? date_method_slots[number] : nullptr;
}

DateComparisonFunction date_comparison_slot() noexcept { return date_comparison; }

DateGetterFunction date_getter_slot() noexcept { return date_getter; }

// The name is copied into the text, so the view need not outlive the call.
FunctionError unimplemented_error(std::string_view name) {
  return FunctionError{"Function `" + std::string(name) + "` is not implemented"};
}

}  // namespace qel::expression
