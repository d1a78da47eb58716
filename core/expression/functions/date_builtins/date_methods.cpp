// The constructor `d` and the date methods: each reads its call in the order the language fixes
// (the receiver first, then the arguments in turn), so that the first bad argument is the one
// reported, and an invalid receiver only shows once every argument has been read.

#include <optional>
#include <string_view>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/date_builtins/date_builtins.h"
#include "core/expression/functions/date_builtins/date_call_support.h"
#include "core/expression/vm/date/date_arithmetic.h"
#include "core/expression/vm/date/date_comparison.h"
#include "core/expression/vm/date/date_conversion.h"
#include "core/expression/vm/date/date_format.h"
#include "core/expression/vm/date/date_getters.h"
#include "core/expression/vm/date/duration.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using date_call::date_result;
using date_call::failure;
using types::Variable;

// The amount of add and sub: a duration string, or a number with a unit word.
std::expected<DurationValue, FunctionError> duration_argument(Arguments arguments) {
  // Only the presence of the amount is checked here; its type then decides whether a unit word is
  // read at all.
  QEL_ASSIGN_OR_RETURN(const auto amount, any_argument(arguments, 1));
  if (const types::Decimal* number = amount->as_number()) {
    QEL_ASSIGN_OR_RETURN(const auto word, string_argument(arguments, 2));
    auto value = duration_from_number(*number, word);
    if (!value) return failure(value.error());
    return *value;
  }
  // A text carries its own units, as in 1h 30m, so argument 2 is not looked at on this path.
  if (const std::optional<std::string_view> text = amount->string_view()) {
    auto value = duration_from_text(*text);
    if (!value) return failure(value.error());
    return *value;
  }
  // An amount of another type, such as true, ends here before the unit word is read, so a bad unit
  // next to it goes unreported.
  return failure(DateErrorCode::InvalidDurationArguments);
}

// The sign of the amount is left to the date library, so subtracting -2 days moves the date two
// days forward.
FunctionResult move_by_duration(Arguments arguments, bool backwards) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const auto amount, duration_argument(arguments));
  return date_variable(backwards ? date_sub(*date, amount) : date_add(*date, amount));
}

std::expected<DurationUnit, FunctionError> unit_argument(Arguments arguments, std::size_t index) {
  QEL_ASSIGN_OR_RETURN(const auto word, string_argument(arguments, index));
  auto unit = duration_unit_argument(word);
  if (!unit) return failure(unit.error());
  return *unit;
}

// Tells three outcomes apart: a success without a unit when the argument is left out, a success
// with one, and an error. An unknown word is an error and does not count as left out.
std::expected<std::optional<DurationUnit>, FunctionError> optional_unit_argument(
    Arguments arguments, std::size_t index) {
  QEL_ASSIGN_OR_RETURN(const auto word, optional_string_argument(arguments, index));
  if (!word) return std::optional<DurationUnit>();
  auto unit = duration_unit_argument(*word);
  if (!unit) return failure(unit.error());
  return std::optional<DurationUnit>(*unit);
}

// The unit is required here, unlike in diff and the comparisons, because a period has no edge
// without one.
FunctionResult period_edge(Arguments arguments, bool end) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const auto unit, unit_argument(arguments, 1));
  return date_variable(end ? end_of_period(*date, unit) : start_of_period(*date, unit));
}

// The receiver, the other date (converted in the local zone, never an error of its own) and the
// optional unit of diff and the comparisons.
struct Relation {
  // Borrowed from date_argument and used only within the call that read the arguments; the other
  // date is held by value because the conversion makes a new one.
  const VmDate* date;
  VmDate other;
  std::optional<DurationUnit> unit;
};

std::expected<Relation, FunctionError> relation_arguments(Arguments arguments,
                                                          const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const auto other_value, any_argument(arguments, 1));
  // A text that is no date does not fail here. It becomes an invalid date, which diff later turns
  // into null and the comparisons into false.
  auto other = variable_to_date(*other_value, environment);
  if (!other) return failure(other.error());
  QEL_ASSIGN_OR_RETURN(const auto unit, optional_unit_argument(arguments, 2));
  return Relation{date, *other, unit};
}

}  // namespace

// The number of arguments picks the meaning: none is the current instant, one is a value read in
// the environment's local zone, and two name the zone to read it in.
FunctionResult builtin_d(Arguments arguments, const DateEnvironment& environment) {
  if (arguments.empty()) return date_result(date_now(environment));
  if (arguments.size() == 1) return date_result(variable_to_date(arguments[0], environment));
  // The zone name is read before the value is converted, so d("2024-01-15", 5) reports argument 1
  // whatever the first argument holds.
  QEL_ASSIGN_OR_RETURN(const auto zone_name, string_argument(arguments, 1));
  return date_result(variable_to_date_in_zone(arguments[0], zone_name, environment));
}

FunctionResult builtin_d(Arguments arguments) {
  return builtin_d(arguments, DateEnvironment::process());
}

FunctionResult date_method_add(Arguments arguments) { return move_by_duration(arguments, false); }

FunctionResult date_method_sub(Arguments arguments) { return move_by_duration(arguments, true); }

FunctionResult date_method_set(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const auto unit, unit_argument(arguments, 1));
  QEL_ASSIGN_OR_RETURN(const auto value, number_argument(arguments, 2));
  // The range of the value is judged only here, after all three arguments have been read: minute
  // -1 is an error, while hour 25 yields an invalid date.
  return date_result(date_set(*date, unit, value));
}

FunctionResult date_method_format(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const auto pattern, optional_string_argument(arguments, 1));
  // The default form cannot fail, so its text is returned directly; a pattern such as %Q can, and
  // its result is checked first.
  if (!pattern) return types::variable_from_str(date_format(*date));
  const auto text = date_format(*date, *pattern);
  if (!text) return failure(text.error());
  return types::variable_from_str(*text);
}

FunctionResult date_method_start_of(Arguments arguments) { return period_edge(arguments, false); }

FunctionResult date_method_end_of(Arguments arguments) { return period_edge(arguments, true); }

FunctionResult date_method_diff(Arguments arguments, const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto relation, relation_arguments(arguments, environment));
  const std::optional<std::int64_t> difference =
      date_diff(*relation.date, relation.other, relation.unit);
  // There is no difference when one of the dates is invalid. The call still succeeds and gives
  // null.
  if (!difference) return Variable();
  return Variable(types::Decimal::from_int64(*difference));
}

FunctionResult date_method_diff(Arguments arguments) {
  return date_method_diff(arguments, DateEnvironment::process());
}

FunctionResult date_method_tz(Arguments arguments, const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  // Read and judged even for an invalid receiver: Mars/Olympus is an error there too, while
  // Asia/Tokyo hands the invalid date on.
  QEL_ASSIGN_OR_RETURN(const auto zone_name, string_argument(arguments, 1));
  return date_result(date_tz(*date, zone_name, environment));
}

FunctionResult date_method_tz(Arguments arguments) {
  return date_method_tz(arguments, DateEnvironment::process());
}

FunctionResult date_method_compare(Arguments arguments, DateComparison comparison,
                                   const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto relation, relation_arguments(arguments, environment));
  // An invalid receiver gives false under each comparison, isSameOrBefore and isSameOrAfter
  // included, where diff would give null.
  return Variable(date_compare(*relation.date, relation.other, comparison, relation.unit));
}

FunctionResult date_method_compare(Arguments arguments, DateComparison comparison) {
  return date_method_compare(arguments, comparison, DateEnvironment::process());
}

FunctionResult date_method_get(Arguments arguments, DateGetter getter,
                               const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto date, date_argument(arguments, 0));
  // Getters such as isToday read the clock from the environment, so an unreadable clock surfaces
  // here as an error. The result is not const, so that it can be moved out below.
  auto value = date_get(*date, getter, environment);
  if (!value) return failure(value.error());
  return std::move(*value);
}

FunctionResult date_method_get(Arguments arguments, DateGetter getter) {
  return date_method_get(arguments, getter, DateEnvironment::process());
}

}  // namespace qel::expression
