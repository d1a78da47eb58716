#pragma once

// Instants on the UTC time line and the calendar facts the date operations share.

#include <cctz/civil_time.h>

#include <compare>
#include <cstdint>

namespace qel::expression {

// Seconds since 1970-01-01T00:00:00Z (floor) and the nanoseconds within that second, so that
// instants before 1970 still order field by field.
struct Instant {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0 to 999'999'999

  friend constexpr auto operator<=>(const Instant&, const Instant&) = default;
};

// A wall-clock reading: a civil date and time with the nanoseconds of its second.
struct WallClock {
  cctz::civil_second time;
  std::uint32_t nanoseconds = 0;
};

inline constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
inline constexpr std::int64_t seconds_per_day = 86'400;

constexpr bool is_leap_year(std::int64_t year) noexcept {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int days_in_month(std::int64_t year, int month) noexcept {
  constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date (month 1-12, day 1-31).
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day) noexcept {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

// The supported years, -262144 to 262143, as UTC instants.
inline constexpr std::int64_t min_supported_year = -262'144;
inline constexpr std::int64_t max_supported_year = 262'143;
inline constexpr std::int64_t min_instant_seconds =
    days_from_civil(min_supported_year, 1, 1) * seconds_per_day;
inline constexpr std::int64_t max_instant_seconds =
    days_from_civil(max_supported_year, 12, 31) * seconds_per_day + seconds_per_day - 1;

constexpr bool is_supported_instant(const Instant& instant) noexcept {
  return instant.seconds >= min_instant_seconds && instant.seconds <= max_instant_seconds;
}

// Unix time in whole milliseconds, sub-millisecond parts dropped (rounded down).
constexpr std::int64_t timestamp_millis(const Instant& instant) noexcept {
  return instant.seconds * 1000 + instant.nanoseconds / 1'000'000;
}

// Monday 0 to Sunday 6.
int weekday_from_monday(const cctz::civil_day& day) noexcept;

struct IsoWeek {
  std::int64_t year;
  int week;  // 1 to 53
};
IsoWeek iso_week(const cctz::civil_day& day) noexcept;

}  // namespace qel::expression
