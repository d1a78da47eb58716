/*
 * Numbers a civil day's weekday from Monday, and finds its ISO week by stepping to the Thursday of
 * the same Monday-to-Sunday week.
 */
#include "core/expression/vm/date/instant.h"

namespace qel::expression {

int weekday_from_monday(const cctz::civil_day& day) noexcept {
  switch (cctz::get_weekday(day)) {
    case cctz::weekday::monday: return 0;
    case cctz::weekday::tuesday: return 1;
    case cctz::weekday::wednesday: return 2;
    case cctz::weekday::thursday: return 3;
    case cctz::weekday::friday: return 4;
    case cctz::weekday::saturday: return 5;
    case cctz::weekday::sunday: return 6;
  }
  return 0;
}

IsoWeek iso_week(const cctz::civil_day& day) noexcept {
  // The week belongs to the year that holds its Thursday.
  const cctz::civil_day thursday = day + (3 - weekday_from_monday(day));
  // For Friday 2021-01-01 the Thursday is 2020-12-31, day 366, so 365 / 7 + 1 gives week 53 of
  // 2020.
  return {thursday.year(), (cctz::get_yearday(thursday) - 1) / 7 + 1};
}

}  // namespace qel::expression
