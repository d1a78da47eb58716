/*
 * Reads one property of a date and wraps it as a variable. Validity is settled first, so the
 * switch works only on valid dates. Most getters take their value from the wall reading; the three
 * that compare with today go through now_moved_by, which reads the clock from the environment, and
 * they are the ones that can fail.
 */
#include "core/expression/vm/date/date_getters.h"

#include "core/expression/vm/date/date_arithmetic.h"
#include "core/expression/vm/date/date_comparison.h"
#include "core/expression/vm/date/date_conversion.h"
#include "core/types/support/expected.h"

namespace qel::expression {
namespace {

types::Variable number(std::int64_t value) {
  return types::Variable(types::Decimal::from_int64(value));
}

std::expected<types::Variable, DateError> is_same_day_as_now(const VmDate& date, std::int64_t shift,
                                                             const DateEnvironment& environment) {
  // A clock that cannot be read leaves the function here with its error; no comparison is made.
  QEL_ASSIGN_OR_RETURN(const VmDate now, now_moved_by(shift, environment));
  // The comparison uses the date's own calendar day: at 23:00 UTC on 1 May, a date on 2 May in
  // Tokyo is today.
  return types::Variable(is_same_period(date, now, DurationUnit::Day));
}

}  // namespace

std::expected<VmDate, DateError> now_moved_by(std::int64_t seconds,
                                              const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const VmDate now, date_now(environment));
  return apply_duration(now, DurationValue{seconds, 0, 0});
}

std::expected<types::Variable, DateError> date_get(const VmDate& date, DateGetter getter,
                                                   const DateEnvironment& environment) {
  const ValidDate* d = date.valid();
  // Comes before the switch, so an invalid date gives Null for isToday even when the clock is
  // unreadable.
  if (d == nullptr) {
    return getter == DateGetter::IsValid ? types::Variable(false) : types::Variable();
  }
  const cctz::civil_second& w = d->wall;
  switch (getter) {
    case DateGetter::Second: return number(w.second());
    case DateGetter::Minute: return number(w.minute());
    case DateGetter::Hour: return number(w.hour());
    case DateGetter::Day: return number(w.day());
    // The helper counts Monday as 0; the result runs from 1 for Monday to 7 for Sunday.
    case DateGetter::Weekday: return number(weekday_from_monday(cctz::civil_day(w)) + 1);
    case DateGetter::DayOfYear: return number(cctz::get_yearday(cctz::civil_day(w)));
    case DateGetter::Week: return number(iso_week(cctz::civil_day(w)).week);
    case DateGetter::Month: return number(w.month());
    // Integer division groups the months by three: August gives (8 - 1) / 3 + 1 = 3.
    case DateGetter::Quarter: return number((w.month() - 1) / 3 + 1);
    case DateGetter::Year: return number(w.year());
    case DateGetter::Timestamp: return number(timestamp_millis(d->instant));
    case DateGetter::OffsetName: return types::variable_from_str(d->zone.name());
    case DateGetter::IsValid: return types::Variable(true);
    case DateGetter::IsYesterday: return is_same_day_as_now(date, -seconds_per_day, environment);
    case DateGetter::IsToday: return is_same_day_as_now(date, 0, environment);
    case DateGetter::IsTomorrow: return is_same_day_as_now(date, seconds_per_day, environment);
    case DateGetter::IsLeapYear: return types::Variable(is_leap_year(w.year()));
  }
  // Reached only by a value outside the cases above, as each of them returns.
  return types::Variable();
}

}  // namespace qel::expression
