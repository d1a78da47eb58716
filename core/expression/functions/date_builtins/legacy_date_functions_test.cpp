/*
 * Checks the older date functions by feeding them JSON argument lists and comparing the results as
 * text. Most tests are tables: each row goes through call_function, and run_cases compares its
 * outcome, value or error, with the expected string. The last two tests call the functions beneath
 * directly, because they need the VM error behind a message or a clock of their own. Rows with
 * "now" in the tables depend on the process clock being mocked.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/expression/functions/date_builtins/date_builtins.h"
#include "core/expression/functions/date_builtins/date_builtins_test_support.h"
#include "core/expression/functions/date_builtins/legacy_dates.h"
#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::arguments_of;
using testing::call_function;
using testing::outcome;

// One row of a table. The arguments are the JSON text of the whole list, and the expected text
// follows the form of outcome: numbers bare, strings in quotes, errors after "error: ".
struct LegacyCase {
  DeprecatedFunction function;
  const char* arguments;
  const char* expected;
};

void run_cases(std::span<const LegacyCase> cases) {
  for (const LegacyCase& row : cases) {
    // Names the function and its arguments in a failure message, since all rows share the one
    // EXPECT_EQ below. That check doesn't stop the loop, so one run shows every failing row.
    SCOPED_TRACE(std::string(deprecated_function_name(row.function)) + row.arguments);
    EXPECT_EQ(outcome(call_function(row.function, arguments_of(row.arguments))), row.expected);
  }
}

// The process clock is the mock at 2024-05-01T12:00:00Z (1714564800).
TEST(LegacyDateFunctions, DateAndTime) {
  using enum DeprecatedFunction;
  // The offset rows show that results are in UTC: 10:30 at +01:00 is 09:30, so 1705276800 + 34200
  // = 1705311000, and 01:00 at +02:00 on New Year's Day falls into the old year. "Now" fails
  // because the word is matched by exact case. For Time, white space may stand before a field but
  // not at the end: " 7: 5" is 7 * 3600 + 5 * 60 = 25500, while "10:30 " is refused.
  constexpr LegacyCase cases[] = {
      {Date, R"(["2024-01-15"])", "1705276800"},
      {Date, R"(["2024-01-15 10:30:00"])", "1705314600"},
      {Date, R"(["2024-01-15T10:30:00+01:00"])", "1705311000"},
      {Date, R"(["2024-01-01T01:00:00+02:00"])", "1704063600"},
      {Date, "[1705276800.9]", "1705276800"},
      {Date, "[-1.9]", "-1"},
      {Date, R"(["now"])", "1714564800"},
      {Date, R"(["15/01/2024"])", "error: Failed to parse date time"},
      {Date, R"(["2024-01-15 10:30"])", "error: Failed to parse date time"},
      {Date, R"(["Now"])", "error: Failed to parse date time"},
      {Date, "[100000000000000000000]", "error: Number overflow"},
      {Date, "[true]", "error: Unsupported type for date function"},
      {Date, "[null]", "error: Unsupported type for date function"},
      {Date, "[]", "error: Argument on 0 position out of bounds"},
      {Time, R"(["10:30"])", "37800"},
      {Time, R"(["10:30:15"])", "37815"},
      {Time, R"(["10"])", "36000"},
      {Time, R"([" 7: 5"])", "25500"},
      {Time, R"(["2024-01-15 10:30:00"])", "37800"},
      {Time, R"(["2024-01-15T10:30:00+01:00"])", "34200"},
      {Time, R"(["now"])", "43200"},
      {Time, "[90000]", "90000"},
      {Time, "[4294967295]", "4294967295"},
      {Time, "[4294967296]", "error: Number overflow"},
      {Time, "[-1]", "error: Number overflow"},
      {Time, R"(["ten"])", "error: Failed to parse date time"},
      {Time, R"(["24:00"])", "error: Failed to parse date time"},
      {Time, R"(["10:30 "])", "error: Failed to parse date time"},
      {Time, R"(["2024-01-15"])", "error: Failed to parse date time"},
      {Time, "[[]]", "error: Unsupported type for time function"},
      {Time, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

TEST(LegacyDateFunctions, Duration) {
  using enum DeprecatedFunction;
  // A month counts as 30.44 days, and 30.44 * 86400 = 2630016. The two large numbers stand on both
  // sides of the unsigned 64-bit limit. -0.5 must fail although cutting its fraction would leave
  // zero, and a text such as "15" needs a unit while a plain number doesn't.
  constexpr LegacyCase cases[] = {
      {Duration, R"(["1h 30m"])", "5400"},
      {Duration, R"(["1500ms"])", "1"},
      {Duration, R"(["1M"])", "2630016"},
      {Duration, "[3.9]", "3"},
      {Duration, "[18446744073709551615]", "18446744073709551615"},
      {Duration, "[18446744073709551616]", "error: Number overflow"},
      {Duration, "[-1]", "error: Number overflow"},
      {Duration, "[-0.5]", "error: Number overflow"},
      {Duration, R"(["15"])", "error: time unit needed, for example 15sec or 15ms"},
      {Duration, R"(["5 parsecs"])",
       "error: unknown time unit \"parsecs\", supported units: ns, us, ms, sec, min, hours, days, "
       "weeks, months, years (and few variations)"},
      {Duration, "[{}]", "error: Unsupported type for duration function"},
      {Duration, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

TEST(LegacyDateFunctions, DateParts) {
  using enum DeprecatedFunction;
  // The day of 01:00 at +02:00 on 1 January is 31, because the UTC reading is 23:00 on the day
  // before. -62167219200 is the first second of year 0, so one second less gives year -1. The two
  // large numbers fail differently: 9999999999999 fits into 64 bits but lies past the supported
  // dates, while 10000000000000000000 doesn't fit at all and keeps its own message.
  constexpr LegacyCase cases[] = {
      {DayOfWeek, R"(["2024-01-15"])", "1"},
      {DayOfWeek, R"(["2024-01-14"])", "7"},
      {WeekdayString, "[1705276800]", R"("Mon")"},
      {WeekdayString, R"(["2024-01-14"])", R"("Sun")"},
      {MonthString, R"(["2024-07-01"])", R"("Jul")"},
      {MonthString, R"(["2024-12-01"])", R"("Dec")"},
      {DateString, "[0]", R"("1970-01-01 00:00:00")"},
      {DateString, R"(["2024-01-15T10:30:00.25Z"])", R"("2024-01-15 10:30:00.250")"},
      {DateString, R"(["now"])", R"("2024-05-01 12:00:00")"},
      {WeekOfYear, R"(["2024-12-30"])", "1"},
      {WeekOfYear, R"(["2021-01-03"])", "53"},
      {DayOfMonth, R"(["2024-01-01T01:00:00+02:00"])", "31"},
      {DayOfYear, R"(["2024-12-31"])", "366"},
      {MonthOfYear, R"(["2024-07-01"])", "7"},
      {Year, R"(["2024-01-15"])", "2024"},
      {Year, "[-62167219200]", "0"},
      {Year, "[-62167219201]", "-1"},
      {Year, "[1705276800.9]", "2024"},
      {DayOfWeek, "[null]", "error: Failed to convert value to date time"},
      {DayOfWeek, R"(["garbage"])", "error: Failed to convert value to date time"},
      {Year, "[9999999999999]", "error: Failed to convert value to date time"},
      {DayOfWeek, "[10000000000000000000]", "error: Opcode DateManipulation: Failed to extract date"},
      {MonthString, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

TEST(LegacyDateFunctions, StartOfAndEndOf) {
  using enum DeprecatedFunction;
  // Covers each unit and the words for it, with "m" for minutes and "M" for months. 2024-01-21 is
  // a Sunday, so the end of its week is on the same day, equal to the result for Wednesday the
  // 17th. "min" and "D" must fail, as words are matched whole and by case. A missing unit and a
  // unit of the wrong type have different messages.
  constexpr LegacyCase cases[] = {
      {StartOf, R"(["2024-01-17 10:20:30", "week"])", "1705276800"},
      {EndOf, R"(["2024-01-17", "w"])", "1705881599"},
      {EndOf, R"(["2024-01-21", "weeks"])", "1705881599"},
      {EndOf, R"(["2024-04-10", "year"])", "1735689599"},
      {StartOf, R"(["2024-01-17 10:20:30", "h"])", "1705485600"},
      {EndOf, R"(["2024-01-17 10:20:30", "m"])", "1705486859"},
      {StartOf, R"(["2024-01-17 10:20:30", "s"])", "1705486830"},
      {EndOf, R"(["2024-01-17 10:20:30", "second"])", "1705486830"},
      {StartOf, R"(["2024-01-17 10:20:30", "days"])", "1705449600"},
      {EndOf, R"(["2024-01-17 10:20:30", "d"])", "1705535999"},
      {StartOf, R"(["2024-02-10 10:00:00", "M"])", "1706745600"},
      {EndOf, R"(["2024-02-10", "month"])", "1709251199"},
      {StartOf, R"(["2024-04-10", "y"])", "1704067200"},
      {StartOf, "[1705486830, \"minute\"]", "1705486800"},
      // The first and the last day supported are Tuesdays: their weeks reach beyond the range.
      {StartOf, "[-8334632851200, \"year\"]", "-8334632851200"},
      {StartOf, "[-8334632851200, \"week\"]", "error: Failed to calculate start of period"},
      {EndOf, "[8210298412799, \"year\"]", "8210298412799"},
      {EndOf, "[8210298412799, \"week\"]", "error: Failed to calculate end of period"},
      {EndOf, R"(["2024-01-17", "quarter"])", "error: Invalid date unit"},
      {EndOf, R"(["2024-01-17", "min"])", "error: Invalid date unit"},
      {StartOf, R"(["2024-01-17", "D"])", "error: Invalid date unit"},
      {StartOf, R"(["2024-01-17", 5])", "error: Argument on 1 is not a string"},
      {StartOf, R"(["2024-01-17"])", "error: Argument on 1 position is not a valid string"},
      {StartOf, R"([null, "day"])", "error: Failed to convert value to date time"},
      // The date is read before the unit.
      {EndOf, R"(["garbage", "fortnight"])", "error: Failed to convert value to date time"},
      {StartOf, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

// The VM errors beneath the messages: what a caller that keeps causes would see.
TEST(LegacyDateReading, ErrorsAndTheirCauses) {
  // Pairs the message a user sees with the VM error kept beneath it, which the tables above can't
  // show.
  struct Case {
    const char* value;
    const char* message;
    VMError vm_error;
  };
  // The first three rows share one general message and differ only in their cause. The last one
  // isn't wrapped, so its message is the text of the VM error itself.
  const Case cases[] = {
      {"null", "Failed to convert value to date time", OpcodeErr{"DateManipulation", "Unsupported type"}},
      {R"("garbage")", "Failed to convert value to date time", ParseDateTimeErr{"garbage"}},
      {"9999999999999", "Failed to convert value to date time", ParseDateTimeErr{"9999999999999"}},
      {"10000000000000000000", "Opcode DateManipulation: Failed to extract date",
       OpcodeErr{"DateManipulation", "Failed to extract date"}},
  };
  const DateEnvironment environment = testing::environment();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.value);
    const auto result = deprecated_date_argument(types::testing::value_of(row.value), environment);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, row.message);
    // Compared as an optional, so the check also fails if the error carries no cause at all.
    EXPECT_EQ(result.error().vm_error, std::optional<VMError>(row.vm_error));
  }
  // The unit parser returns the bare VM error; the text "Invalid date unit" is added only by
  // deprecated_period_edge.
  EXPECT_EQ(parse_date_unit("min").error(), (OpcodeErr{"DateUnit", "Unknown date unit"}));
  EXPECT_EQ(parse_date_unit("M").value(), DateUnit::Month);
}

TEST(LegacyDateReading, NowFollowsTheGivenClock) {
  // The Berlin zone is there to show that it has no effect: the clock stands at 06:00 UTC, which
  // is 07:00 in Berlin, and the time expected below is 6 * 3600 = 21600.
  const DateEnvironment later =
      testing::environment("Europe/Berlin", Clock::fixed(testing::instant_of("2030-01-01T06:00:00Z")));
  EXPECT_EQ(outcome(deprecated_date(arguments_of(R"(["now"])"), later)), "1893477600");
  EXPECT_EQ(outcome(deprecated_time(arguments_of(R"(["now"])"), later)), "21600");
  // A clock that can't be read must surface with its own message, not as "Failed to convert value
  // to date time". This covers the path in deprecated_date_argument for an error without a cause.
  const DateEnvironment broken = testing::environment("UTC", Clock::unreadable_mock());
  EXPECT_EQ(outcome(deprecated_date_part(arguments_of(R"(["now"])"), DeprecatedDatePart::Year, broken)),
            "error: Mock time in __QEL_MOCK_UTC_TIME is not a valid date-time");
}

}  // namespace
}  // namespace qel::expression
