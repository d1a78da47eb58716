/*
 * Runs the constructor d and the date methods through tables whose arguments are JSON arrays and
 * whose outcomes are plain strings, so that values, invalid dates and errors are compared alike.
 * In the method tables, run builds the receiver with d in a named zone, puts the remaining
 * arguments behind it and calls the method through the registry, where the clock stands at the
 * mocked instant. Tests that need a certain local zone or another clock call the forms that take
 * an environment instead. The error rows also fix which bad argument is reported first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/date_builtins/date_builtins.h"
#include "core/expression/functions/date_builtins/date_builtins_test_support.h"
#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::arguments_of;
using testing::call_function;
using testing::call_method;
using testing::concatenated;
using testing::date_in;
using testing::outcome;
using types::Variable;

constexpr const char* invalid = "not a date";  // a receiver text that reads as the invalid date

struct ConstructorCase {
  const char* arguments;
  const char* expected;
};

// d with a named zone, so that the machine's own zone plays no part.
TEST(DateConstructor, InNamedZones) {
  // Berlin has no 02:30 on 2024-03-31, when clocks jump from 02:00 to 03:00, so that row is
  // invalid; on 2024-10-27 it comes twice, and the earlier one, at +02:00, is expected. A text
  // with its own offset keeps its wall time and takes the offset of the named zone. A leading
  // space is accepted, a trailing one is not. Numbers are milliseconds: -1 falls just before 1970
  // and shows as 23:59:59 because these outcomes carry whole seconds.
  constexpr ConstructorCase cases[] = {
      {R"(["2024-01-15", "UTC"])", "2024-01-15T00:00:00Z"},
      {R"(["2024-01-15 10:30", "UTC"])", "2024-01-15T10:30:00Z"},
      {R"(["2024-01-15T10:00:00", "UTC"])", "Invalid date"},
      {R"([" 2024-01-15", "UTC"])", "2024-01-15T00:00:00Z"},
      {R"(["2024-1-5 7:3", "UTC"])", "2024-01-05T07:03:00Z"},
      {R"(["2024-01-15 ", "UTC"])", "Invalid date"},
      {R"(["2024-01-15T10:30:00+05:00", "Europe/Berlin"])", "2024-01-15T10:30:00+01:00"},
      {R"(["2024-03-31 02:30:00", "Europe/Berlin"])", "Invalid date"},
      {R"(["2024-10-27 02:30:00", "Europe/Berlin"])", "2024-10-27T02:30:00+02:00"},
      {R"([0, "UTC"])", "1970-01-01T00:00:00Z"},
      {R"([-1, "UTC"])", "1969-12-31T23:59:59Z"},
      {R"([253402300800000, "UTC"])", "+10000-01-01T00:00:00Z"},
      {R"(["now", "UTC"])", "Invalid date"},
      {R"([null, "UTC"])", "Invalid date"},
      {R"([true, "UTC"])", "Invalid date"},
      {R"([[], "UTC"])", "Invalid date"},
      {R"([{}, "UTC"])", "Invalid date"},
      // A zone name is the current instant in that zone, whatever zone the call names.
      {R"(["Europe/Paris", "Asia/Tokyo"])", "2024-05-01T14:00:00+02:00"},
      {R"([null, "Mars/Olympus"])", "error: Invalid timezone"},
      {R"(["2024-01-15", "europe/berlin"])", "error: Invalid timezone"},
      {R"(["2024-01-15", 5])", "error: Argument on 1 is not a string"},
      {R"(["2024-01-15", null])", "error: Argument on 1 is not a string"},
  };
  for (const ConstructorCase& row : cases) {
    SCOPED_TRACE(row.arguments);
    EXPECT_EQ(outcome(call_function(InternalFunction::Date, arguments_of(row.arguments))),
              row.expected);
  }
}

// A value that is already a date is returned in its own zone and the zone argument does not move
// it; otherwise the outcome would read 09:00:00+09:00.
TEST(DateConstructor, DateArgumentKeepsItsZone) {
  const Variable tokyo = types::variable_from_str("Asia/Tokyo");
  EXPECT_EQ(outcome(call_function(InternalFunction::Date, {date_in("2024-01-15", "UTC"), tokyo})),
            "2024-01-15T00:00:00Z");
}

TEST(DateConstructor, NowIsTheMockInstant) {
  // The second round shows that the clock stands still between calls. The result is moved to UTC
  // before the comparison because d() gives it in the machine's zone.
  for (int call = 0; call < 2; ++call) {
    const FunctionResult now = call_function(InternalFunction::Date, {});
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(outcome(call_method(DateMethod::Tz, {*now, types::variable_from_str("UTC")})),
              "2024-05-01T12:00:00Z");
  }
}

// Without a zone the local zone applies; the environment fixes it here.
TEST(DateConstructor, LocalZoneFromTheEnvironment) {
  struct Case {
    const char* local_zone;
    const char* arguments;
    const char* expected;
  };
  // Berlin is at +02:00 in May, so noon UTC reads as 14:00, and at +01:00 in January. 1.9 counts
  // milliseconds and stays within the first second of 1970. In the last row the zone named by the
  // call wins over the local one.
  constexpr Case cases[] = {
      {"UTC", "[]", "2024-05-01T12:00:00Z"},
      {"Europe/Berlin", "[]", "2024-05-01T14:00:00+02:00"},
      {"UTC", R"(["2024-01-15"])", "2024-01-15T00:00:00Z"},
      {"UTC", R"(["2024-01-15 10:30"])", "2024-01-15T10:30:00Z"},
      {"Europe/Berlin", R"(["2024-01-15 10:30"])", "2024-01-15T10:30:00+01:00"},
      {"UTC", "[1.9]", "1970-01-01T00:00:00Z"},
      {"UTC", R"(["2024-01-15", "Asia/Tokyo"])", "2024-01-15T00:00:00+09:00"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.local_zone) + row.arguments);
    // Calls the built-in directly, since the registry's form would take the local zone from the
    // process.
    EXPECT_EQ(outcome(builtin_d(arguments_of(row.arguments), testing::environment(row.local_zone))),
              row.expected);
  }
}

TEST(DateConstructor, UnreadableMockClockFailsNow) {
  // Without arguments d has to read the clock, so a clock that cannot tell the time makes the call
  // fail; it does not yield an invalid date.
  const DateEnvironment broken = testing::environment("UTC", Clock::unreadable_mock());
  EXPECT_EQ(outcome(builtin_d({}, broken)),
            "error: Mock time in __QEL_MOCK_UTC_TIME is not a valid date-time");
}

// One method call: the receiver is d(receiver, zone) unless it is null, in which case the
// arguments hold the receiver too; `other` (read in the same zone) goes before the arguments.
struct MethodCase {
  DateMethod method;
  const char* receiver;
  const char* arguments;
  const char* expected;
  const char* zone = "UTC";
  // The fields are filled in order, so a row that sets this one has to spell out the zone as well,
  // even when it is UTC.
  const char* other = nullptr;
};

// The order of the pushes is the order of the call: a Diff row with another date and ["day"]
// becomes receiver, other date, unit, which puts the unit at position 2, where diff and the
// comparisons read it.
std::string run(const MethodCase& row) {
  std::vector<Variable> arguments;
  if (row.receiver != nullptr) arguments.push_back(date_in(row.receiver, row.zone));
  if (row.other != nullptr) arguments.push_back(date_in(row.other, row.zone));
  return outcome(call_method(row.method, concatenated(arguments, arguments_of(row.arguments))));
}

void run_cases(std::span<const MethodCase> cases) {
  for (const MethodCase& row : cases) {
    // The dash stands in for a null receiver, since appending a null pointer to a std::string is
    // undefined.
    SCOPED_TRACE(std::string(date_method_name(row.method)) + " of " +
                 (row.receiver ? row.receiver : "-") + " " + row.arguments);
    EXPECT_EQ(run(row), row.expected);
  }
}

// The error rows follow the reading order: a missing amount names position 1, a missing unit
// position 2, and an invalid receiver still lets the bad unit fortnight be reported. In 1.5h the
// character at 1 is the dot, counted from zero.
TEST(DateMethods, AddAndSub) {
  using enum DateMethod;
  // A month step falls back to the last day of a shorter month, so 31 January 2024 gives 29
  // February. A year step does not: 29 February plus 1 year is invalid, while plus 12 months it is
  // 28 February 2025. Across the Berlin clock change 1 day and 24 hours both end at 13:00, so a
  // day is 24 elapsed hours here, and 1.5 days are 36.
  const MethodCase cases[] = {
      {Add, "2024-01-31", R"([1, "month"])", "2024-02-29T00:00:00Z"},
      {Add, "2023-01-31", R"(["1M"])", "2023-02-28T00:00:00Z"},
      {Add, "2024-02-29", R"([1, "year"])", "Invalid date"},
      {Add, "2024-02-29", R"([12, "month"])", "2025-02-28T00:00:00Z"},
      {Add, "2024-03-30 12:00", R"([1, "day"])", "2024-03-31T13:00:00+02:00", "Europe/Berlin"},
      {Add, "2024-03-30 12:00", R"([24, "hour"])", "2024-03-31T13:00:00+02:00", "Europe/Berlin"},
      {Add, "2024-01-15", R"([1.5, "day"])", "2024-01-16T12:00:00Z"},
      {Add, "2024-01-15", R"(["2 weeks 1 day"])", "2024-01-30T00:00:00Z"},
      {Sub, "2024-01-15 10:00", R"(["1h 30m"])", "2024-01-15T08:30:00Z"},
      {Sub, "2024-01-15", R"([-2, "day"])", "2024-01-17T00:00:00Z"},
      {Sub, "2024-03-31", R"([1, "q"])", "2023-12-31T00:00:00Z"},
      {Add, "2024-01-15", R"([1, "fortnight"])", "error: Invalid duration unit"},
      {Add, "2024-01-15", R"([true, "day"])", "error: Invalid duration arguments"},
      {Add, "2024-01-15", R"(["1.5h"])", "error: Invalid character at 1"},
      {Add, "2024-01-15", R"(["1H"])", "error: Unknown time unit H"},
      {Sub, "2024-01-15", R"([""])", "error: Value is empty"},
      {Add, "2024-01-15", "[]", "error: Argument on 1 position out of bounds"},
      {Add, "2024-01-15", "[1]", "error: Argument on 2 position is not a valid string"},
      {Add, "2024-01-15", "[1, 5]", "error: Argument on 2 is not a string"},
      {Add, invalid, R"([1, "day"])", "Invalid date"},
      {Sub, invalid, R"(["1h"])", "Invalid date"},
      {Add, invalid, R"([1, "fortnight"])", "error: Invalid duration unit"},
      {Add, nullptr, R"(["2024-01-15", 1, "day"])", "error: Argument on 0 position is not a valid dynamic"},
      {Sub, nullptr, "[]", "error: Argument on 0 position is not a valid dynamic"},
  };
  run_cases(cases);
}

TEST(DateMethods, SetStartOfEndOf) {
  using enum DateMethod;
  // An impossible field such as hour 25 or 31 April gives an invalid date, whereas a negative
  // value or 4294967296, one more than 32 bits hold, is an error. Setting the week leaves the date
  // as it was, and 59.9 is cut to 59. Weeks run from Monday to Sunday, so Wednesday 17 January
  // 2024 has the edges 15 and 21 January. May lies in the quarter from 1 April to 30 June.
  const MethodCase cases[] = {
      {Set, "2024-01-15 10:20:30", R"(["hour", 25])", "Invalid date"},
      {Set, "2024-04-10", R"(["day", 31])", "Invalid date"},
      {Set, "2024-04-10", R"(["week", 3])", "2024-04-10T00:00:00Z"},
      {Set, "2024-01-15 10:20:30", R"(["second", 59.9])", "2024-01-15T10:20:59Z"},
      {Set, "2024-01-15 10:20:30", R"(["M", 7])", "2024-07-15T10:20:30Z"},
      {Set, "2024-01-15", R"(["minute", -1])", "error: Invalid duration value"},
      {Set, "2024-01-15", R"(["minute", 4294967296])", "error: Invalid duration value"},
      {Set, "2024-01-15", R"(["fortnight", 1])", "error: Invalid duration unit"},
      {Set, "2024-01-15", R"(["hour"])", "error: Argument on 2 position is not a valid number"},
      {Set, "2024-01-15", R"(["hour", "1"])", "error: Argument on 2 is not a number"},
      {Set, "2024-01-15", "[5, 1]", "error: Argument on 1 is not a string"},
      {Set, invalid, R"(["minute", -1])", "error: Invalid duration value"},
      {Set, invalid, R"(["hour", 1])", "Invalid date"},
      {StartOf, "2024-01-15 10:20:30", R"(["hour"])", "2024-01-15T10:00:00Z"},
      {EndOf, "2024-01-15 10:20:30", R"(["day"])", "2024-01-15T23:59:59Z"},
      {StartOf, "2024-01-17", R"(["week"])", "2024-01-15T00:00:00Z"},
      {EndOf, "2024-01-17", R"(["w"])", "2024-01-21T23:59:59Z"},
      {EndOf, "2024-01-21", R"(["week"])", "2024-01-21T23:59:59Z"},
      {StartOf, "2024-05-31", R"(["quarter"])", "2024-04-01T00:00:00Z"},
      {EndOf, "2024-05-31", R"(["quarter"])", "2024-06-30T23:59:59Z"},
      {EndOf, "2024-08-31", R"(["qtr"])", "2024-09-30T23:59:59Z"},
      {EndOf, "2024-02-10", R"(["month"])", "2024-02-29T23:59:59Z"},
      {EndOf, "2024-02-10", R"(["year"])", "2024-12-31T23:59:59Z"},
      {StartOf, "2024-01-15", R"(["fortnight"])", "error: Invalid duration unit"},
      {EndOf, "2024-01-15", "[]", "error: Argument on 1 position is not a valid string"},
      {StartOf, invalid, R"(["day"])", "Invalid date"},
      {EndOf, invalid, R"(["fortnight"])", "error: Invalid duration unit"},
      {StartOf, nullptr, R"([1, "day"])", "error: Argument on 0 position is not a valid dynamic"},
  };
  run_cases(cases);
}

TEST(DateMethods, FormatAndTz) {
  using enum DateMethod;
  // Berlin is on summer time in July, hence CEST and +0200. The doubled percent sign prints one,
  // while the single one that ends 50% is an error. On an invalid date the pattern is not judged,
  // so %Q gives the quoted text Invalid date; the zone name of tz is judged even then. The quotes
  // mark a string result, and the invalid date that tz returns has none.
  const MethodCase cases[] = {
      {Format, "2024-07-01 12:00", "[]", R"("2024-07-01 12:00:00 CEST")", "Europe/Berlin"},
      {Format, "2024-07-01 12:00", R"(["%H:%M %Z"])", R"("12:00 CEST")", "Europe/Berlin"},
      {Format, "2024-07-01 12:00", R"(["%z"])", R"("+0200")", "Europe/Berlin"},
      {Format, "2024-07-01", R"(["%Y-%m-%d %%"])", R"("2024-07-01 %")"},
      {Format, "2024-07-08", R"(["%-d/%-m"])", R"("8/7")"},
      {Format, "2024-07-01", R"(["%Q"])", "error: Invalid date format pattern"},
      {Format, "2024-07-01", R"(["50%"])", "error: Invalid date format pattern"},
      {Format, "2024-07-01", "[5]", "error: Argument on 1 is not a string"},
      {Format, invalid, "[]", R"("Invalid date")"},
      {Format, invalid, R"(["%Q"])", R"("Invalid date")"},
      {Format, nullptr, "[null]", "error: Argument on 0 position is not a valid dynamic"},
      {Tz, "2024-01-15T00:00:00Z", R"(["Asia/Tokyo"])", "2024-01-15T09:00:00+09:00"},
      {Tz, "2024-01-15T00:00:00Z", R"(["Mars/Olympus"])", "error: Invalid timezone"},
      {Tz, invalid, R"(["Mars/Olympus"])", "error: Invalid timezone"},
      {Tz, invalid, R"(["Asia/Tokyo"])", "Invalid date"},
      {Tz, "2024-01-15", "[5]", "error: Argument on 1 is not a string"},
      {Tz, "2024-01-15", "[]", "error: Argument on 1 position is not a valid string"},
      {Tz, nullptr, R"(["2024-01-15", "UTC"])", "error: Argument on 0 position is not a valid dynamic"},
  };
  run_cases(cases);
}

// A unit coarsens the comparison: 10:00 and 23:00 on 15 January are the same day, so isSame by day
// is true and isBefore by day is false, though without a unit the first is before the second. An
// invalid receiver makes diff null and all five comparisons false.
TEST(DateMethods, DiffAndComparisons) {
  using enum DateMethod;
  // The result is the receiver minus the other date, in milliseconds when no unit is given, so one
  // day is 86400000. Hours are cut towards zero: 90 minutes give 1, and -1 the other way round.
  // From noon on 30 March 2024 to noon on 31 March Berlin loses an hour, so the difference is 23
  // hours and yet 1 day.
  const MethodCase cases[] = {
      {Diff, "2024-01-02", "[]", "86400000", "UTC", "2024-01-01"},
      {Diff, "2024-01-01", R"(["day"])", "-1", "UTC", "2024-01-02"},
      {Diff, "2024-01-01 01:30", R"(["hour"])", "1", "UTC", "2024-01-01"},
      {Diff, "2024-01-01", R"(["hour"])", "-1", "UTC", "2024-01-01 01:30"},
      {Diff, "2024-03-31 12:00", R"(["day"])", "1", "Europe/Berlin", "2024-03-30 12:00"},
      {Diff, "2024-03-31 12:00", R"(["hour"])", "23", "Europe/Berlin", "2024-03-30 12:00"},
      {Diff, "2024-03-31", R"(["month"])", "1", "UTC", "2024-02-29"},
      {Diff, "2024-01-31", R"(["month"])", "-1", "UTC", "2024-02-29"},
      {Diff, "2024-02-15", R"(["month"])", "1", "UTC", "2024-01-01"},
      {Diff, "2025-01-01", R"(["year"])", "1", "UTC", "2024-01-01"},
      {Diff, "2024-12-31", R"(["year"])", "0", "UTC", "2024-01-01"},
      {Diff, invalid, "[]", "null", "UTC", "2024-01-01"},
      {Diff, "2024-01-01", "[]", "null", "UTC", invalid},
      {Diff, "2024-01-01", R"(["not a date"])", "null"},
      {Diff, "2024-01-01", R"(["fortnight"])", "error: Invalid duration unit", "UTC", "2024-01-02"},
      {Diff, "2024-01-01", "[5]", "error: Argument on 2 is not a string", "UTC", "2024-01-02"},
      {Diff, "2024-01-01", "[]", "error: Argument on 1 position out of bounds"},
      {IsSame, "2024-01-15 10:00", R"(["day"])", "true", "UTC", "2024-01-15 23:00"},
      {IsSame, "2024-01-15 10:00", "[]", "false", "UTC", "2024-01-15 23:00"},
      {IsBefore, "2024-01-15 10:00", R"(["day"])", "false", "UTC", "2024-01-15 23:00"},
      {IsBefore, "2024-01-15 10:00", R"(["day"])", "true", "UTC", "2024-01-16"},
      {IsBefore, "2024-01-15 10:00", "[]", "true", "UTC", "2024-01-15 23:00"},
      {IsSameOrBefore, "2024-01-15 10:00", R"(["day"])", "true", "UTC", "2024-01-15 23:00"},
      {IsAfter, "2024-01-16", "[]", "true", "UTC", "2024-01-15"},
      {IsAfter, "2024-01-16", R"(["not a date"])", "false"},
      {IsSameOrAfter, "2024-01-15", "[]", "true", "UTC", "2024-01-15"},
      {IsSameOrAfter, "2024-01-15", "[]", "false", "UTC", "2024-01-16"},
      {IsSame, invalid, "[]", "false", "UTC", "2024-01-15"},
      {IsBefore, invalid, "[]", "false", "UTC", "2024-01-15"},
      {IsAfter, invalid, "[]", "false", "UTC", "2024-01-15"},
      {IsSameOrBefore, invalid, "[]", "false", "UTC", "2024-01-15"},
      {IsSameOrAfter, invalid, "[]", "false", "UTC", "2024-01-15"},
      {IsSame, "2024-01-15", R"(["fortnight"])", "error: Invalid duration unit", "UTC", "2024-01-15"},
      {IsBefore, "2024-01-15", "[]", "error: Argument on 1 position out of bounds"},
      {IsAfter, nullptr, R"(["2024-01-15", "2024-01-16"])", "error: Argument on 0 position is not a valid dynamic"},
  };
  run_cases(cases);
}

// The other date of diff and the comparisons, when not a date, is read in the local zone.
TEST(DateMethods, OtherDateTextInTheLocalZone) {
  const DateEnvironment utc = testing::environment("UTC");
  const Variable receiver = date_in("2024-01-15", "UTC");
  // The other date is passed as text, so that the method has to convert it with the environment's
  // local zone.
  const auto with = [&](const char* other) {
    return std::vector<Variable>{receiver, types::variable_from_str(other)};
  };
  EXPECT_EQ(outcome(date_method_compare(with("2024-02-01"), DateComparison::IsBefore, utc)), "true");
  EXPECT_EQ(outcome(date_method_diff(with("2024-01-14"), utc)), "86400000");
  // Midnight of 15 January in Tokyo comes nine hours before the receiver's midnight in UTC, and 9
  // times 3600000 is 32400000 milliseconds.
  EXPECT_EQ(outcome(date_method_diff(with("2024-01-15"), testing::environment("Asia/Tokyo"))),
            "32400000");
}

// The day questions compare calendar days in the receiver's own zone. Kiritimati is 14 hours ahead
// of UTC, so at the mocked noon of 1 May it is already 02:00 on 2 May there: 2 May counts as today
// and 1 May does not. On an invalid date isValid answers false, and the other getters tried here
// give null.
TEST(DateMethods, Getters) {
  using enum DateMethod;
  // Weekdays run from 1 for Monday to 7 for Sunday. Weeks follow ISO 8601: Monday 30 December 2024
  // already lies in week 1 of 2025, and Sunday 3 January 2021 still in week 53 of 2020. 29
  // February is day 31 + 29 = 60. 1900 is no leap year because it divides by 100 but not by 400,
  // which 2000 does.
  const MethodCase cases[] = {
      {Second, "2024-01-15 10:20:30", "[]", "30"},
      {Minute, "2024-01-15 10:20:30", "[]", "20"},
      {Hour, "2024-01-15 10:20:30", "[]", "10"},
      {Day, "2024-01-15 10:20:30", "[]", "15"},
      {Month, "2024-01-15 10:20:30", "[]", "1"},
      {Year, "2024-01-15 10:20:30", "[]", "2024"},
      {Weekday, "2024-01-15", "[]", "1"},
      {Weekday, "2024-01-14", "[]", "7"},
      {Week, "2024-12-30", "[]", "1"},
      {Week, "2021-01-03", "[]", "53"},
      {DayOfYear, "2024-02-29", "[]", "60"},
      {DayOfYear, "2024-12-31", "[]", "366"},
      {Quarter, "2024-08-15", "[]", "3"},
      {IsLeapYear, "2024-08-15", "[]", "true"},
      {IsLeapYear, "1900-08-15", "[]", "false"},
      {IsLeapYear, "2000-08-15", "[]", "true"},
      {Timestamp, "1970-01-01T00:00:01.5Z", "[]", "1500"},
      {Hour, "2024-07-01 12:00", "[]", "12", "Europe/Berlin"},
      {OffsetName, "2024-07-01 12:00", "[]", R"("Europe/Berlin")", "Europe/Berlin"},
      {IsValid, "2024-07-01", "[]", "true"},
      {IsValid, invalid, "[]", "false"},
      {Year, invalid, "[]", "null"},
      {IsToday, invalid, "[]", "null"},
      {OffsetName, invalid, "[]", "null"},
      // The mock clock stands at 2024-05-01T12:00:00Z.
      {IsToday, "2024-05-01", "[]", "true"},
      {IsYesterday, "2024-04-30 23:59:59", "[]", "true"},
      {IsTomorrow, "2024-05-02", "[]", "true"},
      {IsTomorrow, "2024-05-03", "[]", "false"},
      {IsToday, "2024-05-01 23:00", "[]", "false", "Pacific/Kiritimati"},
      {IsToday, "2024-05-02", "[]", "true", "Pacific/Kiritimati"},
      {Year, nullptr, "[2024]", "error: Argument on 0 position is not a valid dynamic"},
      {IsValid, nullptr, "[]", "error: Argument on 0 position is not a valid dynamic"},
  };
  run_cases(cases);
}

TEST(DateMethods, GettersReadTheGivenClock) {
  // The receiver's day is today only by this clock; the process's clock stands in 2024 and would
  // make the answer false.
  const DateEnvironment later = testing::environment("UTC", Clock::fixed(testing::instant_of("2030-01-01T00:00:00Z")));
  const std::vector<Variable> arguments{date_in("2030-01-01 10:00", "UTC")};
  EXPECT_EQ(outcome(date_method_get(arguments, DateGetter::IsToday, later)), "true");
  // Whether a date is today cannot be told without the time, so the same call must fail and not
  // answer false or null.
  const DateEnvironment broken = testing::environment("UTC", Clock::unreadable_mock());
  EXPECT_EQ(outcome(date_method_get(arguments, DateGetter::IsToday, broken)),
            "error: Mock time in __QEL_MOCK_UTC_TIME is not a valid date-time");
}

}  // namespace
}  // namespace qel::expression
