/*
 * Moves dates by counts of seconds, months and years, and swaps single wall-clock fields. Adding
 * and subtracting both end in apply_steps, which runs one step and then calls itself with that
 * count zeroed, so a later step starts from the wall reading the earlier one produced. Seconds
 * shift the instant directly; months, years and replaced fields build a new wall reading and hand
 * it to VmDate::from_unique_wall_clock with the old nanoseconds and zone.
 */
#include "core/expression/vm/date/date_arithmetic.h"

#include <algorithm>
#include <limits>

namespace qel::expression {
namespace {

// The largest whole second count whose milliseconds fit a signed 64-bit integer.
constexpr std::int64_t max_movable_seconds = 9'223'372'036'854'775;

// Calendar counts wide enough to hold a negated 32-bit count.
struct CalendarSteps {
  std::int64_t seconds;
  std::int64_t months;
  std::int64_t years;
};

cctz::civil_second with_fields(std::int64_t year, int month, int day, const cctz::civil_second& time) {
  return cctz::civil_second(year, month, day, time.hour(), time.minute(), time.second());
}

VmDate move_seconds(const ValidDate& date, std::int64_t seconds) {
  // Checked before adding: with the count bounded, its sum with an instant of the supported years
  // stays inside 64 bits.
  if (seconds > max_movable_seconds || seconds < -max_movable_seconds) return VmDate::invalid();
  return VmDate::at({date.instant.seconds + seconds, date.instant.nanoseconds}, date.zone);
}

VmDate move_months(const ValidDate& date, std::int64_t months) {
  const cctz::civil_second& wall = date.wall;
  // Month arithmetic on a zero-based month index keeps negative totals in range.
  const std::int64_t index = wall.year() * 12 + (wall.month() - 1) + months;
  std::int64_t year = index / 12;
  std::int64_t month_index = index % 12;
  // Division cuts toward zero, so a negative index needs a borrow: January of year 0 less one
  // month has index -1, quotient 0 and remainder -1, corrected to month index 11 of year -1.
  if (month_index < 0) month_index += 12, --year;
  const int month = static_cast<int>(month_index) + 1;
  // March 31, 2024 less 13 months has index 24277, which is February 2023, so day 31 becomes 28.
  const int day = std::min(wall.day(), days_in_month(year, month));
  return VmDate::from_unique_wall_clock({with_fields(year, month, day, wall), date.instant.nanoseconds},
                                        date.zone);
}

VmDate move_years(const ValidDate& date, std::int64_t years) {
  const cctz::civil_second& wall = date.wall;
  const std::int64_t year = wall.year() + years;
  // Nothing is clamped here, unlike in move_months: February 29, 2024 plus 12 months is February
  // 28, 2025, but plus 1 year is invalid.
  if (wall.month() == 2 && wall.day() == 29 && !is_leap_year(year)) return VmDate::invalid();
  return VmDate::from_unique_wall_clock(
      {with_fields(year, wall.month(), wall.day(), wall), date.instant.nanoseconds}, date.zone);
}

VmDate apply_steps(const VmDate& date, const CalendarSteps& steps) {
  const ValidDate* valid = date.valid();
  // Tested on entry to each call, so a failed step ends the chain, and an invalid date stays
  // invalid even when the counts are all zero.
  if (valid == nullptr) return VmDate::invalid();
  if (steps.seconds != 0) {
    return apply_steps(move_seconds(*valid, steps.seconds), {0, steps.months, steps.years});
  }
  if (steps.months != 0) return apply_steps(move_months(*valid, steps.months), {0, 0, steps.years});
  if (steps.years != 0) return move_years(*valid, steps.years);
  return date;
}

// Replaces the wall reading (and nanoseconds) and maps it back.
VmDate remap(const ValidDate& date, const cctz::civil_second& wall, std::uint32_t nanoseconds) {
  return VmDate::from_unique_wall_clock({wall, nanoseconds}, date.zone);
}

}  // namespace

VmDate apply_duration(const VmDate& date, const DurationValue& amount) {
  return apply_steps(date, {amount.seconds, amount.months, amount.years});
}

VmDate date_add(const VmDate& date, const DurationValue& amount) { return apply_duration(date, amount); }

VmDate date_sub(const VmDate& date, const DurationValue& amount) {
  // The most negative second count has no negation, and is beyond the movable range anyway.
  if (amount.seconds == std::numeric_limits<std::int64_t>::min()) {
    return VmDate::invalid();
  }
  // Months and years are widened before the minus, because -2147483648 has no negation in 32 bits.
  return apply_steps(date, {-amount.seconds, -std::int64_t{amount.months}, -std::int64_t{amount.years}});
}

std::expected<VmDate, DateError> date_set(const VmDate& date, DurationUnit unit,
                                          const types::Decimal& value) {
  // The sign is tested before the fraction is cut off; otherwise -0.5 would pass as 0.
  if (value < types::Decimal()) return std::unexpected(DateError(DateErrorCode::InvalidDurationValue));
  // Not below zero, so the magnitude is the value (a negative zero reads as 0).
  const std::optional<std::uint64_t> whole = value.abs().to_uint64();
  if (!whole || *whole >= (std::uint64_t{1} << 32)) {
    return std::unexpected(DateError(DateErrorCode::InvalidDurationValue));
  }
  const ValidDate* d = date.valid();
  if (d == nullptr) return VmDate::invalid();
  const cctz::civil_second& w = d->wall;
  const std::int64_t n = static_cast<std::int64_t>(*whole);
  const std::uint32_t ns = d->instant.nanoseconds;
  switch (unit) {
    case DurationUnit::Second:
      // Only the upper limit needs a test, as n is not negative. Without it cctz would carry 60
      // seconds into the next minute instead of refusing them.
      if (n > 59) return VmDate::invalid();
      return remap(*d, cctz::civil_second(w.year(), w.month(), w.day(), w.hour(), w.minute(), n), ns);
    case DurationUnit::Minute:
      if (n > 59) return VmDate::invalid();
      return remap(*d, cctz::civil_second(w.year(), w.month(), w.day(), w.hour(), n, w.second()), ns);
    case DurationUnit::Hour:
      if (n > 23) return VmDate::invalid();
      return remap(*d, cctz::civil_second(w.year(), w.month(), w.day(), n, w.minute(), w.second()), ns);
    case DurationUnit::Day:
      if (n < 1 || n > days_in_month(w.year(), w.month())) return VmDate::invalid();
      return remap(*d, with_fields(w.year(), w.month(), static_cast<int>(n), w), ns);
    case DurationUnit::Month:
      // The day is kept, not clamped, so a month too short for it is refused.
      if (n < 1 || n > 12 || w.day() > days_in_month(w.year(), static_cast<int>(n))) {
        return VmDate::invalid();
      }
      return remap(*d, with_fields(w.year(), static_cast<int>(n), w.day(), w), ns);
    case DurationUnit::Year:
      if (n >= (std::int64_t{1} << 31)) return VmDate::invalid();
      if (w.month() == 2 && w.day() == 29 && !is_leap_year(n)) return VmDate::invalid();
      return remap(*d, with_fields(n, w.month(), w.day(), w), ns);
    // The value plays no part here, yet one out of range has already been refused above.
    case DurationUnit::Week:
    case DurationUnit::Quarter:
      return date;
  }
  return date;
}

}  // namespace qel::expression
