// The older date functions. They work on plain UTC date-times and answer in Unix seconds, numbers
// of days and weeks, or short English texts.

#include <array>
#include <cstdint>
#include <string>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/date_builtins/date_builtins.h"
#include "core/expression/functions/date_builtins/legacy_dates.h"
#include "core/expression/functions/date_builtins/legacy_duration.h"
#include "core/expression/vm/date/date_reading.h"
#include "core/expression/vm/date/date_writing.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using types::Decimal;
using types::Variable;

// Indexed by month minus one, so the order of the entries is the calendar order and must stay so.
constexpr std::array<std::string_view, 12> month_abbreviations{
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Monday to match weekday_from_monday, whose 0 to 6 is used directly as the index.
constexpr std::array<std::string_view, 7> weekday_abbreviations{"Mon", "Tue", "Wed", "Thu",
                                                                "Fri", "Sat", "Sun"};

std::unexpected<FunctionError> failure(std::string message) {
  return std::unexpected(FunctionError{std::move(message)});
}

// Only the message goes on to the caller; the VM error kept as the cause in DeprecatedDateError is
// dropped here.
std::unexpected<FunctionError> failure(const DeprecatedDateError& error) {
  return failure(error.message);
}

// Wraps any whole number, not just seconds: date_part also uses it for years, weekdays and week
// numbers.
Variable seconds_variable(std::int64_t seconds) { return Variable(Decimal::from_int64(seconds)); }

// Seconds since midnight, 0 to 86399, with the date ignored: 10:30:00 gives 10 * 3600 + 30 * 60 =
// 37800.
std::int64_t time_of_day(const cctz::civil_second& time) noexcept {
  return std::int64_t{time.hour()} * 3600 + time.minute() * 60 + time.second();
}

// Every older function has at least one parameter: with no argument at all the first one is
// missing, whatever else the function would read first.
std::expected<const Variable*, FunctionError> first_argument(Arguments arguments) {
  return any_argument(arguments, 0);
}

// Reads the first argument as a UTC wall clock. A missing argument is reported before any trouble
// with converting its value.
std::expected<WallClock, FunctionError> date_time_argument(Arguments arguments,
                                                           const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto value, first_argument(arguments));
  auto time = deprecated_date_argument(*value, environment);
  if (!time) return failure(time.error());
  return *time;
}

// Writes the UTC reading with no zone mark, as in "1970-01-01 00:00:00" for second 0. A fraction
// is added at the end when there is one: a quarter of a second gives ".250".
std::string date_string(const WallClock& time) {
  std::string out;
  append_year(out, time.time.year());
  out += '-';
  append_padded(out, time.time.month(), 2, '0');
  out += '-';
  append_padded(out, time.time.day(), 2, '0');
  out += ' ';
  append_padded(out, time.time.hour(), 2, '0');
  out += ':';
  append_padded(out, time.time.minute(), 2, '0');
  out += ':';
  append_padded(out, time.time.second(), 2, '0');
  append_short_fraction(out, time.nanoseconds);
  return out;
}

// Picks one part out of a time that is already in UTC, so no zone is applied here. Only DateString
// shows the fraction of a second.
Variable date_part(const WallClock& time, DeprecatedDatePart part) {
  const cctz::civil_day day(time.time);
  switch (part) {
    case DeprecatedDatePart::Year:
      return seconds_variable(time.time.year());
    case DeprecatedDatePart::DayOfWeek:
      // The weekday counts from 0 on Monday, so adding one gives 1 for Monday to 7 for Sunday:
      // 2024-01-14, a Sunday, gives 6 + 1 = 7.
      return seconds_variable(weekday_from_monday(day) + 1);
    case DeprecatedDatePart::DayOfMonth:
      return seconds_variable(time.time.day());
    case DeprecatedDatePart::DayOfYear:
      return seconds_variable(cctz::get_yearday(day));
    case DeprecatedDatePart::WeekOfYear:
      // An ISO week can belong to the neighbouring year, and only its number is returned:
      // 2024-12-30 gives 1 and 2021-01-03 gives 53. Pairing it with the Year part can therefore
      // mislead near New Year.
      return seconds_variable(iso_week(day).week);
    case DeprecatedDatePart::MonthOfYear:
      return seconds_variable(time.time.month());
    case DeprecatedDatePart::MonthString:
      return types::variable_from_str(month_abbreviations[time.time.month() - 1]);
    case DeprecatedDatePart::DateString:
      return types::variable_from_str(date_string(time));
    case DeprecatedDatePart::WeekdayString:
      return types::variable_from_str(weekday_abbreviations[weekday_from_monday(day)]);
  }
  // Reached only by a part that no case above names; each case returns by itself.
  return Variable();
}

// Converting to a coarser civil type drops the finer fields, and converting back to seconds fills
// them with their lowest values. That round trip gives the start of every unit but the week, which
// cctz has no civil type for.
cctz::civil_second period_start(const cctz::civil_second& time, DateUnit unit) {
  switch (unit) {
    case DateUnit::Second:
      return time;
    case DateUnit::Minute:
      return cctz::civil_second(cctz::civil_minute(time));
    case DateUnit::Hour:
      return cctz::civil_second(cctz::civil_hour(time));
    case DateUnit::Day:
      return cctz::civil_second(cctz::civil_day(time));
    case DateUnit::Week: {
      const cctz::civil_day day(time);
      // Steps back to Monday in whole days, so it may cross into the previous month or year.
      // 2024-01-17 is a Wednesday, index 2, and lands on the 15th at midnight.
      return cctz::civil_second(day - weekday_from_monday(day));
    }
    case DateUnit::Month:
      return cctz::civil_second(cctz::civil_month(time));
    case DateUnit::Year:
      return cctz::civil_second(cctz::civil_year(time));
  }
  return time;
}

// Gives the last whole second inside the period, not the first second of the next one. Callers
// that compare against it must treat it as inclusive.
cctz::civil_second period_end(const cctz::civil_second& time, DateUnit unit) {
  const auto last_second_of = [](const cctz::civil_day& day) {
    return cctz::civil_second(day.year(), day.month(), day.day(), 23, 59, 59);
  };
  switch (unit) {
    case DateUnit::Second:
      return time;
    case DateUnit::Minute:
      // Cuts to the full minute before adding, so the seconds already in the time don't count
      // twice: 10:20:30 becomes 10:20:00, then 10:20:59.
      return cctz::civil_second(cctz::civil_minute(time)) + 59;
    case DateUnit::Hour:
      return cctz::civil_second(cctz::civil_hour(time)) + 3599;
    case DateUnit::Day:
      return last_second_of(cctz::civil_day(time));
    case DateUnit::Week: {
      const cctz::civil_day day(time);
      // Goes forward to Sunday: a Wednesday, index 2, moves 4 days, and a Sunday, index 6, stays
      // on its own day.
      return last_second_of(day + (6 - weekday_from_monday(day)));
    }
    case DateUnit::Month:
      // Takes the first day of the next month and steps back one day, which leaves month lengths
      // and leap years to cctz: for February 2024 that is 1 March minus one day, the 29th.
      return last_second_of(cctz::civil_day(cctz::civil_month(time) + 1) - 1);
    case DateUnit::Year:
      return last_second_of(cctz::civil_day(cctz::civil_year(time) + 1) - 1);
  }
  return time;
}

}  // namespace

// Turns a number or a text into Unix seconds. A number only has to fit into 64 signed bits and
// isn't held to the supported date range, while a text goes through parse_date_string, which does
// check that range.
FunctionResult deprecated_date(Arguments arguments, const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto value, first_argument(arguments));
  if (const Decimal* number = value->as_number()) {
    // The fraction is cut off towards zero, so 1705276800.9 gives 1705276800 and -1.9 gives -1.
    const std::optional<std::int64_t> seconds = number->to_int64();
    if (!seconds) return failure("Number overflow");
    return seconds_variable(*seconds);
  }
  if (const std::optional<std::string_view> text = value->string_view()) {
    const auto time = parse_date_string(*text, environment);
    if (!time) return failure(time.error());
    return seconds_variable(unix_seconds(*time));
  }
  return failure("Unsupported type for date function");
}

// Takes "now" from the environment of the process; the overload with two parameters accepts
// another clock.
FunctionResult deprecated_date(Arguments arguments) {
  return deprecated_date(arguments, DateEnvironment::process());
}

// Answers with seconds since midnight for texts, but passes a number through unreduced: 90000
// stays 90000 although a day has 86400 seconds. Texts are tried as "now", a full date-time, a bare
// time of day and then RFC 3339; a date without a time is refused.
FunctionResult deprecated_time(Arguments arguments, const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto value, first_argument(arguments));
  if (const Decimal* number = value->as_number()) {
    const std::optional<std::int64_t> seconds = number->to_int64();
    // Numbers must fit into 32 unsigned bits: 4294967295 passes, while 4294967296 and -1 are
    // refused.
    if (!seconds || *seconds < 0 || *seconds > std::int64_t{0xFFFF'FFFF}) {
      return failure("Number overflow");
    }
    return seconds_variable(*seconds);
  }
  const std::optional<std::string_view> text = value->string_view();
  if (!text) return failure("Unsupported type for time function");
  if (*text == "now") {
    const auto now = environment.current_instant();
    if (!now) return failure(now.error().message());
    // The remainder takes the sign of the dividend in C++, so an instant before 1970 needs a day
    // added: second -1 gives -1, then 86399.
    const std::int64_t seconds = now->seconds % seconds_per_day;
    return seconds_variable(seconds < 0 ? seconds + seconds_per_day : seconds);
  }
  if (const auto reading = read_date_hour_minute_second(*text)) {
    return seconds_variable(time_of_day(reading->time));
  }
  if (const auto seconds = read_time_of_day(*text)) return seconds_variable(*seconds);
  if (const auto reading = read_rfc3339(*text)) {
    // The offset is taken off the whole date-time before the time of day is read, so a step over
    // midnight borrows from the day before: 00:30 at +01:00 gives 23:30, which is 84600.
    return seconds_variable(time_of_day(reading->wall.time - reading->offset_seconds));
  }
  return failure(vm_error_text(ParseDateTimeErr{std::string(*text)}));
}

FunctionResult deprecated_time(Arguments arguments) {
  return deprecated_time(arguments, DateEnvironment::process());
}

// Answers in whole, non-negative seconds. Numbers may use the full unsigned 64-bit range, unlike
// the dates, which stop at the signed one.
FunctionResult deprecated_duration(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const auto value, first_argument(arguments));
  if (const Decimal* number = value->as_number()) {
    // Checked before the fraction is dropped, so -0.5 is refused too.
    if (*number < Decimal()) return failure("Number overflow");
    const std::optional<std::uint64_t> seconds = number->abs().to_uint64();
    if (!seconds) return failure("Number overflow");
    return Variable(Decimal::from_uint64(*seconds));
  }
  const std::optional<std::string_view> text = value->string_view();
  if (!text) return failure("Unsupported type for duration function");
  const auto duration = parse_legacy_duration(*text);
  if (!duration) return failure(duration.error());
  // Only the whole seconds of the parsed duration are kept, so "1500ms" gives 1.
  return Variable(Decimal::from_uint64(duration->seconds));
}

FunctionResult deprecated_date_part(Arguments arguments, DeprecatedDatePart part,
                                    const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const auto time, date_time_argument(arguments, environment));
  return date_part(time, part);
}

// Moves a date to the first or last second of its period. The order of the checks decides which
// error is seen when several arguments are bad: missing date, unit that is not a string,
// unreadable date, and last an unknown unit word.
FunctionResult deprecated_period_edge(Arguments arguments, PeriodEdge edge,
                                      const DateEnvironment& environment) {
  // Without this check an empty argument list would be reported as a problem with position 1
  // instead of position 0. The value itself is read again below.
  QEL_TRY(first_argument(arguments));
  QEL_ASSIGN_OR_RETURN(const auto word, string_argument(arguments, 1));
  QEL_ASSIGN_OR_RETURN(const auto time, date_time_argument(arguments, environment));
  const auto unit = parse_date_unit(word);
  if (!unit) return failure(DeprecatedDateError::wrapped("Invalid date unit", unit.error()));
  // The fraction is set to zero for both edges, so even the unit "second" returns a whole second.
  const WallClock moved{
      edge == PeriodEdge::Start ? period_start(time.time, *unit) : period_end(time.time, *unit), 0};
  const std::int64_t seconds = unix_seconds(moved);
  // The input was in range, but its period may reach beyond it, as the week around the first or
  // last supported day does. Only the success of plain_date_time matters here, not its value.
  if (!plain_date_time(seconds)) {
    return failure(edge == PeriodEdge::Start ? "Failed to calculate start of period"
                                             : "Failed to calculate end of period");
  }
  return seconds_variable(seconds);
}

FunctionResult deprecated_start_of(Arguments arguments) {
  return deprecated_period_edge(arguments, PeriodEdge::Start, DateEnvironment::process());
}

FunctionResult deprecated_end_of(Arguments arguments) {
  return deprecated_period_edge(arguments, PeriodEdge::End, DateEnvironment::process());
}

}  // namespace qel::expression
