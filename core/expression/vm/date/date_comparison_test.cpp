/*
 * Pins the results of date_diff, month_difference, date_compare and is_same_period for dates read
 * from text. Two tests feed a table of text pairs through a single call and print both texts when
 * a row fails. The others build pairs that need more care: dates in two zones, instants within one
 * millisecond, and both passes of an hour that the clocks repeat. The tests share only the empty
 * unit below, so a row or test can be added or moved without touching the rest.
 */
#include "core/expression/vm/date/date_comparison.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/expression/vm/date/date_arithmetic.h"
#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::date_of;

// Left empty on purpose: date_diff then answers in milliseconds, and date_compare sets instant
// against instant instead of using a period.
constexpr std::optional<DurationUnit> no_unit;

TEST(DateDiff, HowMuchLaterTheReceiverIs) {
  struct Case {
    std::string_view date;
    std::string_view other;
    std::optional<std::string_view> zone;  // of both dates
    std::optional<DurationUnit> unit;
    // Empty for the rows in which one of the texts does not read as a date.
    std::optional<std::int64_t> expected;
  };
  // Swapped pairs pin the cut toward zero for both signs: an hour and a half gives 1 and its
  // reverse -1, where rounding down would give -2. Month steps stop at the last day of a shorter
  // month, so 31 January against 29 February is a full month, while 14 February against 15 January
  // falls short and gives 0. Six months less a day is under two quarters, hence 1. The widest pair
  // spans 262143 + 262144 = 524287 whole years, as its last 364 days do not complete another.
  const Case cases[] = {
      {"2024-01-02", "2024-01-01", {}, no_unit, 86400000},
      {"2024-01-01", "2024-01-02", {}, DurationUnit::Day, -1},
      {"2024-01-01 01:30", "2024-01-01", {}, DurationUnit::Hour, 1},
      {"2024-01-01", "2024-01-01 01:30", {}, DurationUnit::Hour, -1},
      {"2024-01-01 01:30", "2024-01-01", {}, DurationUnit::Minute, 90},
      {"2024-01-01T00:00:01.999Z", "2024-01-01", {}, DurationUnit::Second, 1},
      {"2024-01-01T00:00:00.0009Z", "2024-01-01", {}, no_unit, 0},  // sub-millisecond parts drop
      {"2024-01-22", "2024-01-01", {}, DurationUnit::Week, 3},
      {"2024-01-21", "2024-01-01", {}, DurationUnit::Week, 2},
      // Days and weeks count wall-clock time.
      {"2024-03-31 12:00", "2024-03-30 12:00", "Europe/Berlin", DurationUnit::Day, 1},
      {"2024-03-31 12:00", "2024-03-30 12:00", "Europe/Berlin", DurationUnit::Hour, 23},
      {"2024-03-31 12:00", "2024-03-30 12:00", "Europe/Berlin", no_unit, 82800000},
      // Calendar months with a fraction between anchors, cut toward zero.
      {"2024-03-31", "2024-02-29", {}, DurationUnit::Month, 1},
      {"2024-01-31", "2024-02-29", {}, DurationUnit::Month, -1},
      {"2024-02-15", "2024-01-01", {}, DurationUnit::Month, 1},
      {"2024-01-01", "2024-02-15", {}, DurationUnit::Month, -1},
      {"2024-02-14", "2024-01-15", {}, DurationUnit::Month, 0},
      {"2024-07-15", "2024-01-15", {}, DurationUnit::Quarter, 2},
      {"2024-07-14", "2024-01-15", {}, DurationUnit::Quarter, 1},
      {"2025-01-01", "2024-01-01", {}, DurationUnit::Year, 1},
      {"2024-12-31", "2024-01-01", {}, DurationUnit::Year, 0},
      {"2024-01-01", "2025-01-01", {}, DurationUnit::Year, -1},
      {"+262143-12-31", "-262144-01-01", {}, DurationUnit::Year, 524287},
      {"+262143-12-31", "-262144-01-01", {}, DurationUnit::Second, 16544931177600},
      {"not a date", "2024-01-01", {}, no_unit, std::nullopt},
      {"2024-01-01", "not a date", {}, DurationUnit::Day, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_diff(date_of(c.date, c.zone), date_of(c.other, c.zone), c.unit), c.expected)
        << c.date << " - " << c.other;
  }
}

TEST(DateDiff, MonthsFollowEachDatesOwnWallClock) {
  const VmDate tokyo = date_of("2024-03-01", "Asia/Tokyo");  // 2024-02-29T15:00Z
  const VmDate utc = date_of("2024-02-01");
  // Both read day 1, a month apart, but only 29 days less 9 hours lie between them.
  EXPECT_EQ(date_diff(tokyo, utc, DurationUnit::Month), 0);
  // The swapped difference lies between -1 and 0 months, so cutting toward zero gives 0 here as
  // well.
  EXPECT_EQ(date_diff(utc, tokyo, DurationUnit::Month), 0);
  // Days subtract one wall clock from the other: 1 March less 1 February is 29, although the
  // elapsed 28 days and 15 hours would cut to 28.
  EXPECT_EQ(date_diff(tokyo, utc, DurationUnit::Day), 29);
  // The fraction is taken of a month step that reaches back over the end of February 2024, 29 days
  // long; a step forward from March would divide by 31.
  EXPECT_DOUBLE_EQ(month_difference(*date_of("2024-03-16").valid(), *date_of("2024-03-01").valid()),
                   15.0 / 29.0);
}

TEST(DateCompare, ExactlyAndByThePeriodOfTheReceiver) {
  using enum DateComparison;
  struct Case {
    std::string_view date;
    std::string_view other;
    std::optional<DurationUnit> unit;
    DateComparison comparison;
    bool expected;
  };
  // The period belongs to the first date only. The week of Wednesday 17 January runs to the end of
  // Sunday 21, so Monday 22 is outside it, and 31 May shares its quarter with 1 April. An instant
  // inside the period is neither before nor after it, which is why 23:00 on the same day gives
  // false for both IsBefore and IsAfter.
  const Case cases[] = {
      {"2024-01-15 10:00", "2024-01-15 23:00", DurationUnit::Day, IsSame, true},
      {"2024-01-15 10:00", "2024-01-15 23:00", DurationUnit::Day, IsBefore, false},
      {"2024-01-15 10:00", "2024-01-16", DurationUnit::Day, IsBefore, true},
      {"2024-01-15 10:00", "2024-01-15 23:00", DurationUnit::Day, IsSameOrBefore, true},
      {"2024-01-15 10:00", "2024-01-15 23:00", DurationUnit::Day, IsAfter, false},
      {"2024-01-15 10:00", "2024-01-14 23:59:59", DurationUnit::Day, IsAfter, true},
      {"2024-01-15 10:00", "2024-01-15 00:00", DurationUnit::Day, IsSameOrAfter, true},
      {"2024-01-15 10:00", "2024-01-16", DurationUnit::Day, IsSameOrAfter, false},
      {"2024-01-15 10:00", "2024-01-15 23:00", no_unit, IsSame, false},
      {"2024-01-15 10:00", "2024-01-15 23:00", no_unit, IsBefore, true},
      {"2024-01-15 10:00", "2024-01-15 23:00", no_unit, IsAfter, false},
      {"2024-01-15 10:00", "2024-01-15 10:00", no_unit, IsSameOrBefore, true},
      {"2024-01-15 10:00", "2024-01-15 10:00", no_unit, IsSameOrAfter, true},
      {"2024-01-15 10:00", "2024-01-15 09:00", no_unit, IsSameOrAfter, true},
      {"2024-01-17", "2024-01-21 23:59:59", DurationUnit::Week, IsSame, true},
      {"2024-01-17", "2024-01-22", DurationUnit::Week, IsSame, false},
      {"2024-05-31", "2024-04-01", DurationUnit::Quarter, IsSame, true},
      {"2024-05-31", "2024-12-31", DurationUnit::Year, IsSameOrBefore, true},
      {"2024-05-31", "2025-01-01", DurationUnit::Year, IsBefore, true},
      // Anything invalid compares false.
      {"not a date", "2024-01-15", no_unit, IsSame, false},
      {"not a date", "2024-01-15", no_unit, IsBefore, false},
      {"not a date", "2024-01-15", DurationUnit::Day, IsAfter, false},
      {"not a date", "not a date", no_unit, IsSameOrBefore, false},
      {"2024-01-15", "unreadable", no_unit, IsAfter, false},
      {"2024-01-15", "unreadable", DurationUnit::Day, IsSameOrAfter, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date_compare(date_of(c.date), date_of(c.other), c.comparison, c.unit), c.expected)
        << c.date << " " << static_cast<int>(c.comparison) << " " << c.other;
  }
}

// The instants are 100000 and 600000 nanoseconds into the same millisecond. IsSame compares
// milliseconds and the ordering comparisons compare nanoseconds, so without a unit a pair can be
// both the same and before.
TEST(DateCompare, SameMillisecondButDifferentNanoseconds) {
  const VmDate earlier = date_of("2024-01-15T10:00:00.0001Z");
  const VmDate later = date_of("2024-01-15T10:00:00.0006Z");
  EXPECT_TRUE(date_compare(earlier, later, DateComparison::IsSame, no_unit));
  EXPECT_TRUE(date_compare(earlier, later, DateComparison::IsBefore, no_unit));
  EXPECT_FALSE(date_compare(later, earlier, DateComparison::IsBefore, no_unit));
  EXPECT_TRUE(date_compare(later, earlier, DateComparison::IsAfter, no_unit));
}

TEST(DateCompare, APeriodInsideTheRepeatedHourHoldsTheDate) {
  const VmDate first = date_of("2024-10-27 02:30", "Europe/Berlin");
  const VmDate second = date_add(first, DurationValue{3600, 0, 0});  // 02:30 again, an hour later
  EXPECT_TRUE(is_same_period(first, second, DurationUnit::Day));
  // The first 02:30 is 00:30 UTC and its hour ends at 01:00 UTC; the second is 01:30 UTC, outside
  // that hour although both clocks read the same.
  EXPECT_FALSE(is_same_period(first, second, DurationUnit::Hour));
  // Fails if the start of the hour is found by reading 02:00 as a wall clock and taking the
  // earlier instant, since that hour would end before this date.
  EXPECT_TRUE(is_same_period(second, second, DurationUnit::Hour));
  EXPECT_TRUE(date_compare(first, second, DateComparison::IsBefore, DurationUnit::Hour));
}

}  // namespace
}  // namespace qel::expression
