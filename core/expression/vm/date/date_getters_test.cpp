/*
 * Checks date_get by comparing its results with tables of expected values. The first test covers
 * properties that depend on the date alone, the second fixes the clock and the local zone to check
 * yesterday, today and tomorrow, and the third makes the clock unreadable to show which getters
 * need it. The environment passed to date_get carries both the zone and the clock.
 */
#include "core/expression/vm/date/date_getters.h"

#include <gtest/gtest.h>

#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::date_of;
using testing::environment;

// The rows favour edges: both ends of the week, the last day of leap and common years, the first
// and last months of quarters, and the century rule for leap years (1900 is not one, 2000 is).
TEST(DateGetters, ReadTheWallClock) {
  using enum DateGetter;
  struct Case {
    std::string_view date;
    std::optional<std::string_view> zone;
    DateGetter getter;
    // A single text column can then hold numbers, strings, booleans and null. The quotes keep a
    // string apart from a number with the same characters.
    std::string_view expected;  // display text of the result (texts quoted)
  };
  // 29 February is day 31 + 29 = 60. Monday 2024-12-30 already belongs to week 1 of the next year,
  // and 2021-01-03 still to week 53 of the year before. For timestamps, 1.0009 s is cut to 1000
  // ms, and one millisecond before the epoch is -1.
  const Case cases[] = {
      {"2024-01-15 10:20:30", {}, Second, "30"},
      {"2024-01-15 10:20:30", {}, Minute, "20"},
      {"2024-01-15 10:20:30", {}, Hour, "10"},
      {"2024-01-15 10:20:30", {}, Day, "15"},
      {"2024-01-15", {}, Weekday, "1"},
      {"2024-01-14", {}, Weekday, "7"},
      {"2024-01-17", {}, Weekday, "3"},
      {"2024-02-29", {}, DayOfYear, "60"},
      {"2024-12-31", {}, DayOfYear, "366"},
      {"2023-12-31", {}, DayOfYear, "365"},
      {"2024-12-30", {}, Week, "1"},
      {"2021-01-03", {}, Week, "53"},
      {"2024-01-01", {}, Week, "1"},
      {"2026-12-31", {}, Week, "53"},
      {"2024-08-15", {}, Month, "8"},
      {"2024-08-15", {}, Quarter, "3"},
      {"2024-03-31", {}, Quarter, "1"},
      {"2024-12-01", {}, Quarter, "4"},
      {"2024-08-15", {}, Year, "2024"},
      {"-0001-08-15", {}, Year, "-1"},
      {"1970-01-01T00:00:01.5Z", {}, Timestamp, "1500"},
      {"1970-01-01T00:00:01.0009Z", {}, Timestamp, "1000"},
      {"1969-12-31T23:59:59.999Z", {}, Timestamp, "-1"},
      {"2024-01-01", {}, IsLeapYear, "true"},
      {"1900-06-01", {}, IsLeapYear, "false"},
      {"2000-06-01", {}, IsLeapYear, "true"},
      {"2023-06-01", {}, IsLeapYear, "false"},
      {"2024-01-01", {}, IsValid, "true"},
      {"2024-07-01 12:00", "Europe/Berlin", Hour, "12"},
      {"2024-07-01 12:00", "Europe/Berlin", OffsetName, "\"Europe/Berlin\""},
      {"2024-07-01 12:00", "US/Eastern", OffsetName, "\"US/Eastern\""},
      {"2024-07-01 12:00", {}, OffsetName, "\"UTC\""},
      // The wall clock, not UTC: Monday in Tokyo is still Sunday in UTC.
      {"2024-01-15 05:00", "Asia/Tokyo", Weekday, "1"},
      {"2024-01-15 05:00", "Asia/Tokyo", Day, "15"},
      // The invalid date.
      {"not a date", {}, Year, "null"},
      {"not a date", {}, Timestamp, "null"},
      {"not a date", {}, OffsetName, "null"},
      {"not a date", {}, IsValid, "false"},
      {"not a date", {}, IsToday, "null"},
      {"not a date", {}, IsLeapYear, "null"},
  };
  const DateEnvironment env = environment();
  for (const Case& c : cases) {
    const auto value = date_get(date_of(c.date, c.zone), c.getter, env);
    ASSERT_TRUE(value.has_value()) << c.date;
    // The getter's number is printed because many rows read different properties of the same date.
    EXPECT_EQ(types::variable_display_text(*value), c.expected) << c.date << " getter " << static_cast<int>(c.getter);
  }
  const auto name = date_get(date_of("2024-01-01"), OffsetName, env);
  // Checks the type of the variable itself, which the rows above see only through its display
  // text.
  EXPECT_TRUE(name->is_string());
}

// Three things vary: the current instant, the local zone it is read in, and the date with its own
// zone. Keeping them in separate columns shows which calendar day decides the answer.
TEST(DateGetters, RelativeToNow) {
  using enum DateGetter;
  struct Case {
    std::string_view local_zone;
    std::string_view now;  // the mock instant
    std::string_view date;
    std::optional<std::string_view> zone;
    DateGetter getter;
    bool expected;
  };
  // At 23:00 UTC on 1 May it is 08:00 on 2 May in Tokyo, so one instant is today both for 2 May
  // there and for 1 May in UTC. In Berlin on 27 October 2024 the clock shows 02:30 twice, at 00:30
  // and 01:30 UTC. The last two rows land on those readings after moving back or forward 86400
  // seconds.
  const Case cases[] = {
      {"UTC", "2024-05-01T12:00:00Z", "2024-05-01", {}, IsToday, true},
      {"UTC", "2024-05-01T12:00:00Z", "2024-05-01 23:59:59", {}, IsToday, true},
      {"UTC", "2024-05-01T12:00:00Z", "2024-05-02", {}, IsToday, false},
      {"UTC", "2024-05-01T12:00:00Z", "2024-04-30 23:59:59", {}, IsYesterday, true},
      {"UTC", "2024-05-01T12:00:00Z", "2024-04-29", {}, IsYesterday, false},
      {"UTC", "2024-05-01T12:00:00Z", "2024-05-02", {}, IsTomorrow, true},
      {"UTC", "2024-05-01T12:00:00Z", "2024-05-03", {}, IsTomorrow, false},
      // The receiver's calendar day in its own zone.
      {"UTC", "2024-05-01T23:00:00Z", "2024-05-02 08:00", "Asia/Tokyo", IsToday, true},
      {"UTC", "2024-05-01T23:00:00Z", "2024-05-01", {}, IsToday, true},
      // Inside the repeated hour "now" is still today, and a day either side.
      {"Europe/Berlin", "2024-10-27T01:30:00Z", "2024-10-27 12:00", "Europe/Berlin", IsToday, true},
      {"Europe/Berlin", "2024-10-27T00:30:00Z", "2024-10-27 12:00", "Europe/Berlin", IsToday, true},
      {"Europe/Berlin", "2024-10-27T00:30:00Z", "2024-10-27 02:30", "Europe/Berlin", IsToday, true},
      {"Europe/Berlin", "2024-10-28T01:30:00Z", "2024-10-27 12:00", "Europe/Berlin", IsYesterday, true},
      {"Europe/Berlin", "2024-10-26T00:30:00Z", "2024-10-27 12:00", "Europe/Berlin", IsTomorrow, true},
  };
  for (const Case& c : cases) {
    // Built anew for each row, since both the local zone and the fixed instant change.
    const DateEnvironment env = environment(c.local_zone, Clock::fixed(testing::instant_of(c.now)));
    // The date is made with the same environment that the getter reads, so both work from one
    // local zone and one clock.
    const auto value = date_get(date_of(c.date, c.zone, env), c.getter, env);
    ASSERT_TRUE(value.has_value()) << c.date;
    // Stops the test before as_bool is dereferenced on a value of another type.
    ASSERT_TRUE(value->is_bool());
    EXPECT_EQ(*value->as_bool(), c.expected) << c.date << " at " << c.now << " getter " << static_cast<int>(c.getter);
  }
}

// The date is valid although the clock is unreadable: an invalid one would give Null, and the
// failures expected in the loop would not occur.
TEST(DateGetters, AnUnreadableMockFailsOnlyTheGettersThatNeedNow) {
  const DateEnvironment env = environment("UTC", Clock::unreadable_mock());
  const VmDate date = date_of("2024-05-01", std::nullopt, env);
  for (const DateGetter getter : {DateGetter::IsYesterday, DateGetter::IsToday, DateGetter::IsTomorrow}) {
    const auto value = date_get(date, getter, env);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error(), DateError(DateErrorCode::InvalidMockTime));
  }
  // A getter that reads only the wall clock never asks for the current time, so it still succeeds.
  EXPECT_TRUE(date_get(date, DateGetter::Year, env).has_value());
  // Validity is tested before the clock is read, so even isToday returns Null here instead of the
  // mock time error.
  EXPECT_TRUE(date_get(VmDate::invalid(), DateGetter::IsToday, env)->is_null());
}

}  // namespace
}  // namespace qel::expression
