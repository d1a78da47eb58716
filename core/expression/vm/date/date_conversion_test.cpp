/*
 * Checks how texts, numbers and other values convert to dates, and how a date moves to another
 * zone. Every test builds its own environment, whose mock clock stands at 2024-05-01 12:00 UTC
 * unless the test asks for an unreadable one, so results that depend on the current instant can be
 * written down as constants. Table rows compare the displayed date, with its nanoseconds when
 * there are any. Where a call can fail, the tests keep two outcomes apart: the invalid date, which
 * is a value, and an error, which carries a message.
 */
#include "core/expression/vm/date/date_conversion.h"

#include <gtest/gtest.h>

#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::environment;
using testing::instant_of;
using testing::shown;
using testing::zone;

// The text must be a number the decimal parser accepts, because the result is dereferenced
// unchecked. Passing text keeps every digit: 9223372036854775807 has no exact double, and the rows
// at the 64-bit limit depend on its last digit.
types::Variable number(std::string_view text) {
  return types::Variable(*types::Decimal::from_number_text(text));
}

// Any dynamic value that is not a date, like an interval.
class OtherDynamic final : public types::DynamicVariable {
 public:
  void display(std::string& out) const override { out += "[1..2]"; }
  std::string_view type_name() const override { return "interval"; }
  types::JsonValue to_value() const override { return types::JsonValue("[1..2]"); }
};

// Covers the order in which a text is tried: the written forms first, then zone names. Each row
// sets its own local zone, which shows that written times are placed in that zone while a zone
// name ignores it: UTC read under Asia/Tokyo still displays with Z.
TEST(VariableToDate, TextsInTheLocalZone) {
  struct Case {
    std::string_view text;
    std::string_view local_zone;
    std::string_view expected;  // display, with nanoseconds when there are any
  };
  // White space is skipped in front of a number but not in front of a separator or at the end, so
  // "2024- 01-15" reads while "2024 -01-15" and "2024-01-15 " do not. A year of more than four
  // digits needs a sign: +12345 reads and 12345 does not. Fraction digits past the ninth are
  // dropped, not rounded, so .1234567899 ends in 789. In Berlin the clocks jump from 02:00 to
  // 03:00 on 31 March, which leaves 02:30 without an instant; on 27 October 02:30 occurs at +02:00
  // and again at +01:00, and the first is taken.
  const Case cases[] = {
      // The field forms.
      {"2024-01-15", "UTC", "2024-01-15T00:00:00Z"},
      {"2024-01-15 10:30", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15 10:30:45", "UTC", "2024-01-15T10:30:45Z"},
      {" 2024-01-15", "UTC", "2024-01-15T00:00:00Z"},
      {"2024-1-5 7:3", "UTC", "2024-01-05T07:03:00Z"},
      {"2024- 01-15", "UTC", "2024-01-15T00:00:00Z"},
      {"2024-01-15   10:30", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-1510:30", "UTC", "2024-01-15T10:30:00Z"},  // the pattern's space matches none
      {"2024-01-15\xC2\xA0" "10:30", "UTC", "2024-01-15T10:30:00Z"},  // U+00A0 is white space
      {"+2024-01-15", "UTC", "2024-01-15T00:00:00Z"},
      {"-0001-01-01", "UTC", "-0001-01-01T00:00:00Z"},
      {"+12345-01-01", "UTC", "+12345-01-01T00:00:00Z"},
      {"-262144-01-01", "UTC", "-262144-01-01T00:00:00Z"},
      {"2024-02-29", "UTC", "2024-02-29T00:00:00Z"},
      {"2024-01-15 23:59:60", "UTC", "2024-01-16T00:00:00Z"},  // a leap second is the next one
      {"2024-01-15", "Europe/Berlin", "2024-01-15T00:00:00+01:00"},
      // RFC 3339: the written offset is dropped, the written wall time kept.
      {"2024-01-15T10:30:00Z", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15t10:30:00z", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15 10:30:00+05:00", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15T10:30:00+05:00", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15T10:30:00\xE2\x88\x92" "05:00", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15T10:30:00+23:59", "UTC", "2024-01-15T10:30:00Z"},
      {"2024-01-15T10:30:00.123456Z", "UTC", "2024-01-15T10:30:00Z +123456000ns"},
      {"2024-01-15T10:30:00.1234567899Z", "UTC", "2024-01-15T10:30:00Z +123456789ns"},
      {"2024-01-15T10:30:00-08:00", "Asia/Tokyo", "2024-01-15T10:30:00+09:00"},
      // Nothing else reads.
      {"2024-01-15T10:00:00", "UTC", "Invalid date"},
      {"2024-01-15 ", "UTC", "Invalid date"},
      {"2024-01-15T10:30:00.Z", "UTC", "Invalid date"},
      {"2024-01-15T10:30:00+24:00", "UTC", "Invalid date"},
      {"2024-01-15T10:30:00+05:60", "UTC", "Invalid date"},
      {"2024-01-15T10:30:00+0500", "UTC", "Invalid date"},
      {"2024-01-15T10:30Z", "UTC", "Invalid date"},
      {"2024-02-30", "UTC", "Invalid date"},
      {"2023-02-29", "UTC", "Invalid date"},
      {"2024-13-01", "UTC", "Invalid date"},
      {"2024-00-10", "UTC", "Invalid date"},
      {"2024-01-15 24:00", "UTC", "Invalid date"},
      {"2024-01-15 23:60", "UTC", "Invalid date"},
      {"2024 -01-15", "UTC", "Invalid date"},
      {"12345-01-01", "UTC", "Invalid date"},
      {"+262144-01-01", "UTC", "Invalid date"},
      {"-262145-12-31", "UTC", "Invalid date"},
      {"+99999999999999999999999-01-01", "UTC", "Invalid date"},
      {"+-01-01", "UTC", "Invalid date"},
      {"15/01/2024", "UTC", "Invalid date"},
      {"now", "UTC", "Invalid date"},
      {"", "UTC", "Invalid date"},
      {"\xFF\xFE", "UTC", "Invalid date"},
      // A reading that occurs twice is the earlier instant; a skipped one is invalid.
      {"2024-03-31 02:30:00", "Europe/Berlin", "Invalid date"},
      {"2024-03-31T02:30:00Z", "Europe/Berlin", "Invalid date"},
      {"2024-10-27 02:30:00", "Europe/Berlin", "2024-10-27T02:30:00+02:00"},
      // A zone name is the current instant (the mock clock here) in that zone.
      {"Europe/Paris", "UTC", "2024-05-01T14:00:00+02:00"},
      {"US/Eastern", "UTC", "2024-05-01T08:00:00-04:00"},
      {"UTC", "Asia/Tokyo", "2024-05-01T12:00:00Z"},
      {"europe/paris", "UTC", "Invalid date"},
      {"posix/Europe/Paris", "UTC", "Invalid date"},
  };
  for (const Case& c : cases) {
    const DateEnvironment env = environment(c.local_zone);
    const auto date = variable_to_date(types::variable_from_str(c.text), env);
    // Holds for the rows that expect "Invalid date" too, since an unreadable text is a value and
    // not an error. It also guards the dereference in the next check.
    ASSERT_TRUE(date.has_value()) << c.text;
    EXPECT_EQ(shown(*date), c.expected) << c.text << " in " << c.local_zone;
  }
}

TEST(VariableToDate, NumbersAreUnixMilliseconds) {
  struct Case {
    std::string_view number;
    std::string_view expected;
  };
  // Fractions go before the split into seconds: -1.9 becomes -1, which is 999 milliseconds into
  // the second before 1970, the same date as for -1. The long numbers stand on both sides of the
  // first and last millisecond a date can hold, so an error of one in either limit shows up. The
  // last three rows fail at different steps: 9223372036854775807 still fits 64 bits but lies past
  // the last year, while the two after it do not fit at all.
  const Case cases[] = {
      {"0", "1970-01-01T00:00:00Z"},
      {"1", "1970-01-01T00:00:00Z +1000000ns"},
      {"1.9", "1970-01-01T00:00:00Z +1000000ns"},  // cut toward zero
      {"-1", "1969-12-31T23:59:59Z +999000000ns"},
      {"-1.9", "1969-12-31T23:59:59Z +999000000ns"},
      {"1705314600123", "2024-01-15T10:30:00Z +123000000ns"},
      {"-8334632851200000", "-262144-01-01T00:00:00Z"},
      {"-8334632851200001", "Invalid date"},
      {"8210298412799999", "+262143-12-31T23:59:59Z +999000000ns"},
      {"8210298412800000", "Invalid date"},
      {"9223372036854775807", "Invalid date"},
      {"9223372036854775808", "Invalid date"},  // beyond 64 bits
      {"1e27", "Invalid date"},
  };
  const DateEnvironment env = environment();
  for (const Case& c : cases) {
    const auto date = variable_to_date(number(c.number), env);
    ASSERT_TRUE(date.has_value()) << c.number;
    EXPECT_EQ(shown(*date), c.expected) << c.number;
  }
}

TEST(VariableToDate, OtherKinds) {
  const DateEnvironment env = environment("Asia/Tokyo");
  const types::Variable others[] = {
      types::Variable(),
      types::Variable(true),
      types::variable_from_array({}),
      types::variable_empty_object(),
      types::Variable(types::make_dynamic<OtherDynamic>()),
  };
  // These kinds have no reading as a date, yet the call itself must succeed, so both the presence
  // of a value and its invalidity are checked.
  for (const types::Variable& value : others) {
    const auto date = variable_to_date(value, env);
    ASSERT_TRUE(date.has_value());
    EXPECT_FALSE(date->is_valid()) << types::variable_display_text(value);
  }
  // A date stays in its own zone, also when a zone is named.
  const VmDate utc_date = VmDate::at(instant_of("2024-01-15T00:00:00Z"), zone("UTC"));
  // The local zone and the named zone are both Asia/Tokyo, so applying either would display 09:00
  // with +09:00; only the date's own zone gives midnight with Z.
  const auto same = variable_to_date_in_zone(date_variable(utc_date), "Asia/Tokyo", env);
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(shown(*same), "2024-01-15T00:00:00Z");
}

TEST(VariableToDate, ExplicitZone) {
  struct Case {
    types::Variable value;
    std::string_view zone;
    std::string_view expected;  // display, or the error message
  };
  // The zone places written times and numbers: 0 is 09:00 on the first day of 1970 in Tokyo. It
  // does not move a zone-name text, so Europe/Paris read in Asia/Tokyo is still Paris time, 14:00.
  // In the rows with a bad zone the value has no influence: Null, which alone would give the
  // invalid date, and Europe/Paris, which alone would give the current instant, both end in the
  // zone error. Names differing from a database name by case, a trailing blank or a prefix count
  // as unknown.
  const Case cases[] = {
      {types::variable_from_str("2024-01-15T10:30:00+05:00"), "Europe/Berlin", "2024-01-15T10:30:00+01:00"},
      {types::variable_from_str("2024-01-15T10:30:00+05:00"), "UTC", "2024-01-15T10:30:00Z"},
      {types::variable_from_str("2024-03-31 02:30:00"), "Europe/Berlin", "Invalid date"},
      {types::variable_from_str("2024-10-27 02:30:00"), "Europe/Berlin", "2024-10-27T02:30:00+02:00"},
      {types::variable_from_str("Europe/Paris"), "Asia/Tokyo", "2024-05-01T14:00:00+02:00"},
      {number("0"), "Asia/Tokyo", "1970-01-01T09:00:00+09:00"},
      {types::variable_from_str("2024-01-15"), "US/Eastern", "2024-01-15T00:00:00-05:00"},
      // Only exact database names; nothing that could be a path.
      {types::variable_from_str("2024-01-15"), "Mars/Olympus", "Invalid timezone"},
      {types::Variable(), "Mars/Olympus", "Invalid timezone"},
      {types::variable_from_str("Europe/Paris"), "Mars/Olympus", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "europe/berlin", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "Europe/Berlin ", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "../../etc/passwd", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "/etc/localtime", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "/usr/share/zoneinfo/UTC", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "posix/Europe/Berlin", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "right/UTC", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "localtime", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "posixrules", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "zone.tab", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "Europe", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "Europe/../UTC", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "Fixed/UTC+01:00", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "libc:UTC", "Invalid timezone"},
      {types::variable_from_str("2024-01-15"), "CET-1CEST,M3.5.0,M10.5.0/3", "Invalid timezone"},
  };
  const DateEnvironment env = environment();
  for (const Case& c : cases) {
    const auto date = variable_to_date_in_zone(c.value, c.zone, env);
    // One column serves for both outcomes because their texts differ: "Invalid date" is the
    // display of a returned value, "Invalid timezone" the message of an error.
    EXPECT_EQ(date ? shown(*date) : date.error().message(), c.expected) << c.zone;
  }
}

TEST(DateNow, IsTheClocksInstantInTheLocalZone) {
  // Repeated with a fresh environment each time: the mock clock stands still, so a later call must
  // not show a later instant.
  for (int call = 0; call < 3; ++call) {
    const auto now = date_now(environment("UTC"));
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(shown(*now), "2024-05-01T12:00:00Z");
  }
  // The same noon UTC, shown two hours ahead because Berlin is on summer time in May.
  const auto berlin = date_now(environment("Europe/Berlin"));
  ASSERT_TRUE(berlin.has_value());
  EXPECT_EQ(shown(*berlin), "2024-05-01T14:00:00+02:00");
}

TEST(DateNow, AnUnreadableMockFailsEveryUseOfNow) {
  const DateEnvironment env = environment("UTC", Clock::unreadable_mock());
  // Built from the code, so the wording can change in one place without breaking the checks below.
  const std::string message = DateError(DateErrorCode::InvalidMockTime).message();
  const auto now = date_now(env);
  ASSERT_FALSE(now.has_value());
  EXPECT_EQ(now.error().message(), message);
  // A zone-name text stands for the current instant, so the clock's error must come through the
  // conversion and not turn into an invalid date.
  const auto named = variable_to_date(types::variable_from_str("Europe/Paris"), env);
  ASSERT_FALSE(named.has_value());
  EXPECT_EQ(named.error().message(), message);
  // Conversions that do not ask for "now" still work.
  const auto written = variable_to_date(types::variable_from_str("2024-01-15"), env);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(shown(*written), "2024-01-15T00:00:00Z");
}

TEST(DateTz, MovesTheSameInstantToAnotherZone) {
  const DateEnvironment env = environment();
  struct Case {
    std::string_view utc_instant;
    std::string_view zone;
    std::string_view expected;
  };
  // Only the zone changes, and the wall clock follows from it: midnight UTC is 19:00 of the
  // previous day in New York, with the half second kept as 500000000 nanoseconds. Berlin is at
  // +02:00 because the row uses a July date.
  const Case cases[] = {
      {"2024-01-15T00:00:00Z", "Asia/Tokyo", "2024-01-15T09:00:00+09:00"},
      {"2024-01-15T00:00:00.5Z", "America/New_York", "2024-01-14T19:00:00-05:00 +500000000ns"},
      {"2024-07-15T00:00:00Z", "Europe/Berlin", "2024-07-15T02:00:00+02:00"},
      {"2024-07-15T00:00:00Z", "Nowhere/Land", "Invalid timezone"},
  };
  for (const Case& c : cases) {
    const VmDate date = VmDate::at(instant_of(c.utc_instant), zone("UTC"));
    const auto moved = date_tz(date, c.zone, env);
    EXPECT_EQ(moved ? shown(*moved) : moved.error().message(), c.expected) << c.zone;
  }
  // With a known zone the invalid date passes through as a value, so the call succeeds and only
  // the date reports the problem.
  const auto invalid = date_tz(VmDate::invalid(), "Asia/Tokyo", env);
  ASSERT_TRUE(invalid.has_value());
  EXPECT_FALSE(invalid->is_valid());
  // The zone is checked before the date's validity.
  const auto bad_zone = date_tz(VmDate::invalid(), "Mars/Olympus", env);
  // The same invalid date now ends in an error, which shows that the outcome depends on the zone
  // name first.
  ASSERT_FALSE(bad_zone.has_value());
  EXPECT_EQ(bad_zone.error().message(), "Invalid timezone");
}

}  // namespace
}  // namespace qel::expression
