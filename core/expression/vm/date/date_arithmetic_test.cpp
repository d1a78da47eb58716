/*
 * Checks date arithmetic with tables of cases that are compared as text. Each loop builds a date
 * from its row, calls the function under test and renders the result, so an instant, its offset
 * and any nanoseconds are verified in one string. Errors are compared by their message, which
 * keeps them apart from the invalid date. The Berlin rows centre on the two clock changes of 2024:
 * readings from 02:00 up to 03:00 are skipped on March 31 and repeated on October 27.
 */
#include "core/expression/vm/date/date_arithmetic.h"

#include <gtest/gtest.h>

#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::date_of;
using testing::shown;

// Both helpers return the parse result unopened, so a table row can hold an amount that failed to
// parse.
std::expected<DurationValue, DateError> text_amount(std::string_view text) {
  return duration_from_text(text);
}
// The number text is dereferenced unchecked and must therefore be readable; only the unit may be
// wrong, as in the "fortnight" row.
std::expected<DurationValue, DateError> number_amount(std::string_view number, std::string_view unit) {
  return duration_from_number(*types::Decimal::from_number_text(number), unit);
}

// Covers the order of the steps, the clamping of days, the skipping of zero counts and the limits.
// The table pairs amounts that look alike but differ: from February 29, 2024, 12 months clamp to
// February 28, 2025, while 1 year is invalid.
TEST(DateAddSub, AmountsOnTheTimeLineAndTheCalendar) {
  enum Direction { Add, Sub };
  struct Case {
    // Text that is no date, such as "not a date", yields the invalid date and not a failure of the
    // test.
    std::string_view date;
    std::optional<std::string_view> zone;
    Direction direction;
    std::expected<DurationValue, DateError> amount;
    std::string_view expected;  // display, or the amount's error
  };
  // Some rows traced: "1y 6M" on January 31, 2024 goes to July 31 first and then to 2025, months
  // before years. Subtracting -2 days adds 172800 seconds. Two years before year 1 is year -1,
  // because year 0 counts. Of the huge amounts, 9223372036854775 seconds just passes the limit in
  // move_seconds and fails on the supported years, 9223372036854775807 fails that limit, and the
  // most negative count is stopped in date_sub before it is negated.
  const Case cases[] = {
      {"2024-01-31", {}, Add, number_amount("1", "month"), "2024-02-29T00:00:00Z"},
      {"2023-01-31", {}, Add, text_amount("1M"), "2023-02-28T00:00:00Z"},
      {"2024-02-29", {}, Add, number_amount("1", "year"), "Invalid date"},
      {"2024-02-29", {}, Add, number_amount("12", "month"), "2025-02-28T00:00:00Z"},
      {"2024-02-29", {}, Add, number_amount("4", "year"), "2028-02-29T00:00:00Z"},
      {"2024-03-31", {}, Sub, number_amount("1", "month"), "2024-02-29T00:00:00Z"},
      {"2024-03-31", {}, Sub, number_amount("13", "month"), "2023-02-28T00:00:00Z"},
      {"2024-01-31", {}, Add, text_amount("1y 6M"), "2025-07-31T00:00:00Z"},
      {"2024-01-30", {}, Add, text_amount("1d 1M"), "2024-02-29T00:00:00Z"},  // seconds first
      {"2024-01-15", {}, Add, number_amount("1", "quarter"), "2024-04-15T00:00:00Z"},
      {"0001-06-01", {}, Sub, number_amount("2", "y"), "-0001-06-01T00:00:00Z"},
      {"2024-01-15 10:00", {}, Sub, text_amount("1h 30m"), "2024-01-15T08:30:00Z"},
      {"2024-01-15 10:00", {}, Sub, number_amount("-2", "day"), "2024-01-17T10:00:00Z"},
      {"2024-01-15 10:00", {}, Add, number_amount("1.5", "hour"), "2024-01-15T11:30:00Z"},
      {"2024-01-15T10:30:00.5Z", {}, Add, number_amount("1", "M"), "2024-02-15T10:30:00Z +500000000ns"},
      {"2024-01-15T10:30:00.5Z", {}, Add, number_amount("0.4", "s"), "2024-01-15T10:30:00Z +500000000ns"},
      // A day is 86400 seconds: across the change to summer time the wall clock shifts.
      {"2024-03-30 12:00", "Europe/Berlin", Add, number_amount("1", "day"), "2024-03-31T13:00:00+02:00"},
      {"2024-03-30 12:00", "Europe/Berlin", Add, number_amount("24", "hour"), "2024-03-31T13:00:00+02:00"},
      // Calendar steps map back and must land on a reading that occurs once.
      {"2024-01-31 02:30", "Europe/Berlin", Add, number_amount("2", "month"), "Invalid date"},
      {"2024-09-27 02:30", "Europe/Berlin", Add, number_amount("1", "month"), "Invalid date"},
      {"2023-10-27 02:30", "Europe/Berlin", Add, number_amount("1", "year"), "Invalid date"},
      // Steps with a zero count are skipped: moving by seconds inside the repeated hour stays
      // valid, and so does moving by nothing.
      {"2024-10-27 02:30", "Europe/Berlin", Add, number_amount("1", "hour"), "2024-10-27T02:30:00+01:00"},
      {"2024-10-27 02:30", "Europe/Berlin", Add, text_amount("0h"), "2024-10-27T02:30:00+02:00"},
      {"2024-10-27 02:30", "Europe/Berlin", Add, number_amount("0", "month"), "2024-10-27T02:30:00+02:00"},
      // Out of range.
      {"+262143-12-31", {}, Add, number_amount("1", "day"), "Invalid date"},
      {"+262143-12-31", {}, Add, number_amount("1", "quarter"), "Invalid date"},
      {"-262144-01-01", {}, Sub, number_amount("1", "s"), "Invalid date"},
      {"2024-01-15", {}, Add, number_amount("2147483647", "y"), "Invalid date"},
      {"2024-01-15", {}, Sub, number_amount("-2147483648", "month"), "Invalid date"},
      {"1970-01-01", {}, Add, text_amount("9223372036854775s"), "Invalid date"},
      {"1970-01-01", {}, Add, text_amount("9223372036854775807s"), "Invalid date"},
      {"1970-01-01", {}, Sub, number_amount("-9223372036854775808", "s"), "Invalid date"},
      {"1970-01-01", {}, Add, number_amount("8000000000000", "s"), "+255479-11-28T14:13:20Z"},
      // The amount's errors.
      {"2024-01-15", {}, Add, number_amount("1", "fortnight"), "Invalid duration unit"},
      {"2024-01-15", {}, Add, text_amount("1 fortnight"), "Unknown time unit fortnight"},
      {"not a date", {}, Add, text_amount("1.5h"), "Invalid character at 1"},
  };
  for (const Case& c : cases) {
    const VmDate date = date_of(c.date, c.zone);
    std::string result;
    // An amount's error is reported without touching the date, so the row with both a bad date and
    // a bad amount expects the amount's message.
    if (!c.amount) {
      result = c.amount.error().message();
    } else {
      result = shown(c.direction == Add ? date_add(date, *c.amount) : date_sub(date, *c.amount));
    }
    EXPECT_EQ(result, c.expected) << c.date << (c.direction == Add ? " add" : " sub");
  }
  // DurationValue lists seconds, months, years, so this is one minute.
  EXPECT_FALSE(date_add(VmDate::invalid(), DurationValue{60, 0, 0}).is_valid());
  // A zero amount skips the steps but not the validity check, so it cannot turn an invalid date
  // into a valid one.
  EXPECT_FALSE(date_sub(VmDate::invalid(), DurationValue{0, 0, 0}).is_valid());
}

// Separates the two ways to fail: a value that is negative or reaches 2^32 is an error, while a
// value that merely does not fit the field gives the invalid date.
TEST(DateSet, ReplacesOneWallClockField) {
  struct Case {
    std::string_view date;
    std::optional<std::string_view> zone;
    DurationUnit unit;
    std::string_view value;
    std::string_view expected;  // display, or the error
  };
  // Rows worth tracing: 4294967295.9 is cut to 4294967295, passes the value check and then fails
  // as an hour, so it is an invalid date and not an error. Year 2147483648 is refused by the limit
  // on the field, whereas 262144 gets as far as the mapping and falls outside the supported years.
  // With "not a date", -1 still reports the value, since that check comes first. Hour 4 on October
  // 27 takes the offset after the change, +01:00, although the starting date had +02:00.
  const Case cases[] = {
      {"2024-01-15 10:20:30", {}, DurationUnit::Hour, "23", "2024-01-15T23:20:30Z"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Hour, "25", "Invalid date"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Hour, "24", "Invalid date"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Minute, "0", "2024-01-15T10:00:30Z"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Minute, "60", "Invalid date"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Second, "59.9", "2024-01-15T10:20:59Z"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Second, "60", "Invalid date"},
      {"2024-04-10", {}, DurationUnit::Day, "30", "2024-04-30T00:00:00Z"},
      {"2024-04-10", {}, DurationUnit::Day, "31", "Invalid date"},
      {"2024-04-10", {}, DurationUnit::Day, "0", "Invalid date"},
      {"2024-01-31", {}, DurationUnit::Month, "2", "Invalid date"},
      {"2024-01-31", {}, DurationUnit::Month, "12", "2024-12-31T00:00:00Z"},
      {"2024-01-31", {}, DurationUnit::Month, "13", "Invalid date"},
      {"2024-01-31", {}, DurationUnit::Month, "0", "Invalid date"},
      {"2024-02-29", {}, DurationUnit::Year, "2028", "2028-02-29T00:00:00Z"},
      {"2024-02-29", {}, DurationUnit::Year, "2025", "Invalid date"},
      {"2024-01-15", {}, DurationUnit::Year, "0", "0000-01-15T00:00:00Z"},
      {"2024-01-15", {}, DurationUnit::Year, "262144", "Invalid date"},
      {"2024-01-15", {}, DurationUnit::Year, "2147483648", "Invalid date"},
      {"2024-01-15", {}, DurationUnit::Year, "4294967295", "Invalid date"},
      {"2024-01-17 10:00", {}, DurationUnit::Week, "3", "2024-01-17T10:00:00Z"},
      {"2024-01-17 10:00", {}, DurationUnit::Quarter, "3", "2024-01-17T10:00:00Z"},
      {"2024-01-15T10:30:00.25Z", {}, DurationUnit::Minute, "0", "2024-01-15T10:00:00Z +250000000ns"},
      {"2024-03-31 01:00", "Europe/Berlin", DurationUnit::Hour, "2", "Invalid date"},
      {"2024-10-27 01:00", "Europe/Berlin", DurationUnit::Hour, "2", "Invalid date"},
      {"2024-10-27 01:00", "Europe/Berlin", DurationUnit::Hour, "4", "2024-10-27T04:00:00+01:00"},
      // The value's errors.
      {"2024-01-15", {}, DurationUnit::Minute, "-1", "Invalid duration value"},
      {"2024-01-15", {}, DurationUnit::Minute, "-0.5", "Invalid duration value"},
      {"2024-01-15", {}, DurationUnit::Hour, "4294967296", "Invalid duration value"},
      {"2024-01-15", {}, DurationUnit::Week, "4294967296", "Invalid duration value"},
      {"2024-01-15", {}, DurationUnit::Hour, "4294967295.9", "Invalid date"},
      {"not a date", {}, DurationUnit::Hour, "-1", "Invalid duration value"},
      {"not a date", {}, DurationUnit::Hour, "1", "Invalid date"},
  };
  for (const Case& c : cases) {
    // The value text is dereferenced unchecked, so each row needs a readable number, even where
    // date_set is to refuse it.
    const auto result =
        date_set(date_of(c.date, c.zone), c.unit, *types::Decimal::from_number_text(c.value));
    // An invalid date is a successful result and goes through shown; only a refused value takes
    // the message branch.
    EXPECT_EQ(result ? shown(*result) : result.error().message(), c.expected)
        << c.date << " set " << static_cast<int>(c.unit) << " " << c.value;
  }
  // A negative zero is no negative value.
  const auto zero = date_set(date_of("2024-01-15 10:20"), DurationUnit::Minute,
                             types::Decimal::from_int64(0).negated());
  // Stops the test here on an error, as the next line dereferences the result.
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(shown(*zero), "2024-01-15T10:00:00Z");
}

// Checks both bounds of one period for each row, which also shows that they take their offsets
// separately: March 31 in Berlin starts at +01:00 and ends at +02:00.
TEST(DatePeriods, StartAndEndOfTheHoldingPeriod) {
  struct Case {
    std::string_view date;
    std::optional<std::string_view> zone;
    DurationUnit unit;
    std::string_view start;
    // Written without nanoseconds; the loop appends them, since an end is the last nanosecond of
    // its period.
    std::string_view end;
  };
  constexpr std::string_view last = " +999999999ns";
  // The week rows cover a Wednesday, a late Sunday, a Monday and a week crossing the year: January
  // 15, 2024 is a Monday and starts its own week, January 21 at 23:00 still belongs to it, and
  // December 31 lies in the week from December 30 to January 5. May 31 checks that a quarter's end
  // takes its day from June, which has 30, and not from the date.
  const Case cases[] = {
      {"2024-01-15T10:20:30.5Z", {}, DurationUnit::Second, "2024-01-15T10:20:30Z", "2024-01-15T10:20:30Z"},
      {"2024-01-15T10:20:30.5Z", {}, DurationUnit::Minute, "2024-01-15T10:20:00Z", "2024-01-15T10:20:59Z"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Hour, "2024-01-15T10:00:00Z", "2024-01-15T10:59:59Z"},
      {"2024-01-15 10:20:30", {}, DurationUnit::Day, "2024-01-15T00:00:00Z", "2024-01-15T23:59:59Z"},
      {"2024-01-17 10:00", {}, DurationUnit::Week, "2024-01-15T00:00:00Z", "2024-01-21T23:59:59Z"},
      {"2024-01-21 23:00", {}, DurationUnit::Week, "2024-01-15T00:00:00Z", "2024-01-21T23:59:59Z"},
      {"2024-01-15", {}, DurationUnit::Week, "2024-01-15T00:00:00Z", "2024-01-21T23:59:59Z"},
      {"2024-12-31", {}, DurationUnit::Week, "2024-12-30T00:00:00Z", "2025-01-05T23:59:59Z"},
      {"2024-02-10", {}, DurationUnit::Month, "2024-02-01T00:00:00Z", "2024-02-29T23:59:59Z"},
      {"2023-02-10", {}, DurationUnit::Month, "2023-02-01T00:00:00Z", "2023-02-28T23:59:59Z"},
      {"2024-02-15", {}, DurationUnit::Quarter, "2024-01-01T00:00:00Z", "2024-03-31T23:59:59Z"},
      {"2024-05-31", {}, DurationUnit::Quarter, "2024-04-01T00:00:00Z", "2024-06-30T23:59:59Z"},
      {"2024-08-31", {}, DurationUnit::Quarter, "2024-07-01T00:00:00Z", "2024-09-30T23:59:59Z"},
      {"2024-11-15", {}, DurationUnit::Quarter, "2024-10-01T00:00:00Z", "2024-12-31T23:59:59Z"},
      {"2024-02-10", {}, DurationUnit::Year, "2024-01-01T00:00:00Z", "2024-12-31T23:59:59Z"},
      {"-0001-06-15", {}, DurationUnit::Year, "-0001-01-01T00:00:00Z", "-0001-12-31T23:59:59Z"},
      // Days of 23 and 25 hours keep their own offsets at either end.
      {"2024-03-31 12:00", "Europe/Berlin", DurationUnit::Day, "2024-03-31T00:00:00+01:00",
       "2024-03-31T23:59:59+02:00"},
      {"2024-10-27 12:00", "Europe/Berlin", DurationUnit::Day, "2024-10-27T00:00:00+02:00",
       "2024-10-27T23:59:59+01:00"},
      // A date inside the repeated hour lies within its own hour, day and week.
      {"2024-10-27 02:30", "Europe/Berlin", DurationUnit::Hour, "2024-10-27T02:00:00+02:00",
       "2024-10-27T02:59:59+02:00"},
      {"2024-10-27 02:30", "Europe/Berlin", DurationUnit::Second, "2024-10-27T02:30:00+02:00",
       "2024-10-27T02:30:00+02:00"},
      {"2024-10-27 02:30", "Europe/Berlin", DurationUnit::Day, "2024-10-27T00:00:00+02:00",
       "2024-10-27T23:59:59+01:00"},
      {"2024-10-27 02:30", "Europe/Berlin", DurationUnit::Week, "2024-10-21T00:00:00+02:00",
       "2024-10-27T23:59:59+01:00"},
      // A day whose midnight is skipped starts when its clock does.
      {"2024-03-10 12:00", "America/Havana", DurationUnit::Day, "2024-03-10T01:00:00-04:00",
       "2024-03-10T23:59:59-04:00"},
      // A day whose last hour is repeated ends at the second occurrence.
      {"2024-04-06 12:00", "America/Santiago", DurationUnit::Day, "2024-04-06T00:00:00-03:00",
       "2024-04-06T23:59:59-04:00"},
      // Period bounds beyond the supported years.
      {"+262143-12-31 12:00", {}, DurationUnit::Year, "+262143-01-01T00:00:00Z", "+262143-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    const VmDate date = date_of(c.date, c.zone);
    // No suffix is added for a start, so leftover nanoseconds fail the comparison: 10:20:30.5 must
    // start its second at exactly 10:20:30.
    EXPECT_EQ(shown(start_of_period(date, c.unit)), c.start) << c.date << " " << static_cast<int>(c.unit);
    EXPECT_EQ(shown(end_of_period(date, c.unit)), std::string(c.end) + std::string(last))
        << c.date << " " << static_cast<int>(c.unit);
  }
  // The second occurrence of the repeated hour has its own hour.
  const VmDate second_pass = date_add(date_of("2024-10-27 02:30", "Europe/Berlin"), DurationValue{3600, 0, 0});
  // Adding 3600 seconds moved 02:30+02:00 to 02:30+01:00. The reading 02:00 also occurs twice, and
  // the occurrence with the date's own offset must be chosen.
  EXPECT_EQ(shown(start_of_period(second_pass, DurationUnit::Hour)), "2024-10-27T02:00:00+01:00");
  EXPECT_EQ(shown(end_of_period(second_pass, DurationUnit::Hour)), "2024-10-27T02:59:59+01:00 +999999999ns");
  // Midnight comes before the change and occurs once, so both passes of the hour share this start.
  EXPECT_EQ(shown(start_of_period(second_pass, DurationUnit::Day)), "2024-10-27T00:00:00+02:00");
  // A wall clock past the last supported year has no period bounds within them.
  const VmDate edge = VmDate::at({max_instant_seconds, 0}, testing::zone("Asia/Tokyo"));
  // The limit applies to the instant and not to the year on the wall: midnight in Tokyo at +09:00
  // is 15:00 UTC on the previous day, still in year 262143.
  EXPECT_EQ(shown(start_of_period(edge, DurationUnit::Day)), "+262144-01-01T00:00:00+09:00");
  // The end of the same day is 14:59:59 UTC on January 1 of year 262144, which is past the limit.
  EXPECT_FALSE(end_of_period(edge, DurationUnit::Day).is_valid());
  // Neither bound can be computed without a wall reading, so an invalid date stays invalid.
  EXPECT_FALSE(start_of_period(VmDate::invalid(), DurationUnit::Day).is_valid());
  EXPECT_FALSE(end_of_period(VmDate::invalid(), DurationUnit::Year).is_valid());
}

}  // namespace
}  // namespace qel::expression
