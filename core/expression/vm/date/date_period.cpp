/*
 * Finds the first and last instant of the calendar period that holds a date. The work has two
 * stages: bound_reading finds the wall reading of the bound by calendar arithmetic, with no regard
 * to the zone, and bound_instant maps that reading to an instant under the zone's rules. The
 * second stage is where clock changes matter, as a reading can occur twice or not at all. An
 * invalid date stays invalid.
 */
#include "core/expression/vm/date/date_arithmetic.h"

#include <algorithm>

namespace qel::expression {
namespace {

using Seconds = cctz::time_point<cctz::seconds>;

enum class Bound { Start, End };

// An end bound is the last nanosecond inside the period, not the first instant of the next one.
constexpr std::uint32_t last_nanosecond = 999'999'999;

// Integer division drops the place within the quarter: August gives (8 - 1) / 3 * 3 + 1 = 7.
int quarter_first_month(int month) { return (month - 1) / 3 * 3 + 1; }

std::int64_t seconds_of(const Seconds& point) { return point.time_since_epoch().count(); }

// Maps a period bound's wall reading back to an instant (see start_of_period).
VmDate bound_instant(const ValidDate& date, const cctz::civil_second& wall, Bound bound,
                     bool within_hour) {
  // Readings more than a year outside the supported range stop here, before the zone lookup.
  if (wall.year() < min_supported_year - 1 || wall.year() > max_supported_year + 1) {
    return VmDate::invalid();
  }
  const std::uint32_t nanoseconds = bound == Bound::Start ? 0 : last_nanosecond;
  const cctz::time_zone& rules = date.zone.rules();
  const cctz::time_zone::civil_lookup lookup = rules.lookup(wall);
  switch (lookup.kind) {
    case cctz::time_zone::civil_lookup::UNIQUE:
      return VmDate::at({seconds_of(lookup.pre), nanoseconds}, date.zone);
    case cctz::time_zone::civil_lookup::REPEATED: {
      // Ordering the two instants by value means the code below needs no assumption about which of
      // them the lookup calls `pre`.
      const std::int64_t earlier = std::min(seconds_of(lookup.pre), seconds_of(lookup.post));
      const std::int64_t later = std::max(seconds_of(lookup.pre), seconds_of(lookup.post));
      // For 02:45 in a repeated hour, the start of the minute must stay in the same pass. A Berlin
      // date with offset 7200 takes the earlier 02:45 and one with offset 3600 the later. If
      // neither candidate has the date's offset, the general rule below applies.
      if (within_hour) {
        // The bound shares the date's side of the change when the offsets agree.
        for (const std::int64_t candidate : {earlier, later}) {
          if (rules.lookup(Seconds(cctz::seconds(candidate))).offset == date.offset.total_seconds) {
            return VmDate::at({candidate, nanoseconds}, date.zone);
          }
        }
      }
      // Takes the outer instant, so that a day or longer period covers both passes of the repeated
      // hour.
      return VmDate::at({bound == Bound::Start ? earlier : later, nanoseconds}, date.zone);
    }
    case cctz::time_zone::civil_lookup::SKIPPED: {
      const std::int64_t transition = seconds_of(lookup.trans);
      // The reading does not exist, so the period starts at the change itself: if clocks jump from
      // 00:00 to 01:00, the day begins at 01:00. An end bound instead takes the last nanosecond
      // before the change.
      if (bound == Bound::Start) return VmDate::at({transition, 0}, date.zone);
      return VmDate::at({transition - 1, last_nanosecond}, date.zone);
    }
  }
  return VmDate::invalid();
}

cctz::civil_second midnight(const cctz::civil_day& day) { return cctz::civil_second(day); }
cctz::civil_second last_second(const cctz::civil_day& day) {
  return cctz::civil_second(day.year(), day.month(), day.day(), 23, 59, 59);
}

// The wall reading at which the period of `unit` that holds `wall` begins or ends.
cctz::civil_second bound_reading(const cctz::civil_second& wall, DurationUnit unit, Bound bound) {
  const bool start = bound == Bound::Start;
  const cctz::civil_day day(wall);
  switch (unit) {
    case DurationUnit::Second:
      return wall;
    case DurationUnit::Minute:
      // Converting to civil_minute drops the seconds, so adding 59 reaches the last second of that
      // minute; the hour case does the same with 3599.
      return cctz::civil_second(cctz::civil_minute(wall)) + (start ? 0 : 59);
    case DurationUnit::Hour:
      return cctz::civil_second(cctz::civil_hour(wall)) + (start ? 0 : 3599);
    case DurationUnit::Day:
      return start ? midnight(day) : last_second(day);
    case DurationUnit::Week: {
      const int weekday = weekday_from_monday(day);
      // Weeks run from Monday to Sunday. A Wednesday has index 2, so the bounds are 2 days back
      // and 4 days on, crossing into another month or year if need be.
      return start ? midnight(day - weekday) : last_second(day + (6 - weekday));
    }
    case DurationUnit::Month:
      return start ? midnight(cctz::civil_day(wall.year(), wall.month(), 1))
                   : last_second(cctz::civil_day(wall.year(), wall.month(),
                                                 days_in_month(wall.year(), wall.month())));
    case DurationUnit::Quarter: {
      // The first month is 1, 4, 7 or 10, so `first + 2` never passes 12.
      const int first = quarter_first_month(wall.month());
      return start ? midnight(cctz::civil_day(wall.year(), first, 1))
                   : last_second(cctz::civil_day(wall.year(), first + 2,
                                                 days_in_month(wall.year(), first + 2)));
    }
    case DurationUnit::Year:
      return start ? midnight(cctz::civil_day(wall.year(), 1, 1))
                   : last_second(cctz::civil_day(wall.year(), 12, 31));
  }
  return wall;
}

VmDate period_bound(const VmDate& date, DurationUnit unit, Bound bound) {
  const ValidDate* valid = date.valid();
  if (valid == nullptr) return VmDate::invalid();
  // Only these units can lie within one pass of a repeated hour, so only they look at the date's
  // own offset.
  const bool within_hour =
      unit == DurationUnit::Second || unit == DurationUnit::Minute || unit == DurationUnit::Hour;
  return bound_instant(*valid, bound_reading(valid->wall, unit, bound), bound, within_hour);
}

}  // namespace

VmDate start_of_period(const VmDate& date, DurationUnit unit) {
  return period_bound(date, unit, Bound::Start);
}

VmDate end_of_period(const VmDate& date, DurationUnit unit) {
  return period_bound(date, unit, Bound::End);
}

}  // namespace qel::expression
