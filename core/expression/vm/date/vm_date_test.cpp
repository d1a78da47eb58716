#include "core/expression/vm/date/vm_date.h"

#include <gtest/gtest.h>

#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::instant_of;
using testing::zone;

TEST(VmDateDisplay, ShowsTheWallClockWithTheZoneOffset) {
  struct Case {
    Instant instant;
    std::string_view zone;
    std::string_view expected;
  };
  const Case cases[] = {
      {instant_of("2024-03-10T08:00:00Z"), "Europe/Berlin", "2024-03-10T09:00:00+01:00"},
      {instant_of("2024-03-10T08:00:00Z"), "UTC", "2024-03-10T08:00:00Z"},
      {instant_of("2024-07-01T12:00:00Z"), "Europe/Berlin", "2024-07-01T14:00:00+02:00"},
      {instant_of("2024-07-01T12:00:00Z"), "America/New_York", "2024-07-01T08:00:00-04:00"},
      {instant_of("2024-07-01T12:00:00Z"), "Asia/Kolkata", "2024-07-01T17:30:00+05:30"},
      {instant_of("2024-07-01T12:00:00Z"), "Asia/Kathmandu", "2024-07-01T17:45:00+05:45"},
      // Fractions of a second are never shown.
      {instant_of("2024-07-01T12:00:00.999999999Z"), "UTC", "2024-07-01T12:00:00Z"},
      // Years outside 0-9999 carry a sign and at least four digits.
      {instant_of("9999-12-31T23:59:59Z"), "UTC", "9999-12-31T23:59:59Z"},
      {{instant_of("9999-12-31T23:59:59Z").seconds + 1, 0}, "UTC", "+10000-01-01T00:00:00Z"},
      {instant_of("0000-01-01T00:00:00Z"), "UTC", "0000-01-01T00:00:00Z"},
      {{instant_of("0000-01-01T00:00:00Z").seconds - 1, 0}, "UTC", "-0001-12-31T23:59:59Z"},
      {{min_instant_seconds, 0}, "UTC", "-262144-01-01T00:00:00Z"},
      {{max_instant_seconds, 999'999'999}, "UTC", "+262143-12-31T23:59:59Z"},
      // A wall clock past the last supported year still displays, with its sign.
      {{max_instant_seconds, 0}, "Asia/Tokyo", "+262144-01-01T08:59:59+09:00"},
  };
  for (const Case& c : cases) {
    const VmDate date = VmDate::at(c.instant, zone(c.zone));
    EXPECT_EQ(date.display_text(), c.expected) << c.zone << " " << c.instant.seconds;
    EXPECT_EQ(date.to_value(), types::JsonValue(std::string(c.expected)));
  }
}

TEST(VmDateDisplay, InvalidDate) {
  const VmDate date = VmDate::invalid();
  EXPECT_FALSE(date.is_valid());
  EXPECT_EQ(date.display_text(), "Invalid date");
  EXPECT_EQ(date.to_value(), types::JsonValue("Invalid date"));
  EXPECT_EQ(date.type_name(), "date");
}

TEST(VmDateRange, InstantsOutsideTheSupportedYearsAreInvalid) {
  const TimeZone utc = zone("UTC");
  EXPECT_TRUE(VmDate::at({min_instant_seconds, 0}, utc).is_valid());
  EXPECT_FALSE(VmDate::at({min_instant_seconds - 1, 999'999'999}, utc).is_valid());
  EXPECT_TRUE(VmDate::at({max_instant_seconds, 999'999'999}, utc).is_valid());
  EXPECT_FALSE(VmDate::at({max_instant_seconds + 1, 0}, utc).is_valid());
  // The far ends of the range still read in zones with rules (the library extends them).
  const VmDate far_past = VmDate::at({min_instant_seconds, 0}, zone("America/New_York"));
  EXPECT_TRUE(far_past.display_text().starts_with("-262145-12-31T19:")) << far_past.display_text();
  const VmDate far_future = VmDate::at({max_instant_seconds - 200 * 86400, 0}, zone("Europe/Berlin"));
  EXPECT_EQ(far_future.display_text(), "+262143-06-15T01:59:59+02:00");
}

TEST(VmDateWallClock, MappingBackFollowsTheZonesTransitions) {
  struct Case {
    cctz::civil_second wall;
    std::string_view unique;  // from_unique_wall_clock
    std::string_view earlier;  // from_wall_clock_earlier
  };
  const Case cases[] = {
      {cctz::civil_second(2024, 1, 15, 10, 0, 0), "2024-01-15T10:00:00+01:00", "2024-01-15T10:00:00+01:00"},
      {cctz::civil_second(2024, 3, 31, 2, 30, 0), "Invalid date", "Invalid date"},  // skipped
      {cctz::civil_second(2024, 10, 27, 2, 30, 0), "Invalid date", "2024-10-27T02:30:00+02:00"},  // repeated
  };
  const TimeZone berlin = zone("Europe/Berlin");
  for (const Case& c : cases) {
    EXPECT_EQ(VmDate::from_unique_wall_clock({c.wall, 0}, berlin).display_text(), c.unique);
    EXPECT_EQ(VmDate::from_wall_clock_earlier({c.wall, 0}, berlin).display_text(), c.earlier);
  }
  // Readings far outside the range never reach the zone rules.
  EXPECT_FALSE(VmDate::from_unique_wall_clock({cctz::civil_second(std::int64_t{1} << 40, 1, 1, 0, 0, 0), 0}, berlin).is_valid());
}

TEST(VmDateVariable, IsADynamicValueThatCopiesFresh) {
  const VmDate date = VmDate::at(instant_of("2024-01-15T00:00:00Z"), zone("UTC"));
  const types::Variable value = date_variable(date);
  ASSERT_TRUE(value.is_dynamic());
  EXPECT_EQ((*value.as_dynamic())->reference_count(), 1u);
  EXPECT_EQ(types::variable_type_name(value), "date");
  const VmDate* held = variable_as_date(value);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->display_text(), "2024-01-15T00:00:00Z");
  EXPECT_EQ(variable_as_date(types::variable_from_str("2024-01-15")), nullptr);
  EXPECT_EQ(variable_as_date(types::Variable()), nullptr);
}

TEST(VmDateEquality, ComparesInstantsOnly) {
  const Instant instant = instant_of("2024-01-15T00:00:00Z");
  const VmDate utc = VmDate::at(instant, zone("UTC"));
  const VmDate tokyo = VmDate::at(instant, zone("Asia/Tokyo"));
  const VmDate later = VmDate::at({instant.seconds, 1}, zone("UTC"));
  EXPECT_TRUE(same_instant(utc, tokyo));
  EXPECT_FALSE(same_instant(utc, later));
  EXPECT_TRUE(same_instant(VmDate::invalid(), VmDate::invalid()));
  EXPECT_FALSE(same_instant(utc, VmDate::invalid()));
}

TEST(ZoneOffsetAbbreviation, NumericStandInsAreNotTextual) {
  const VmDate sao_paulo = VmDate::at(instant_of("2024-07-01T12:00:00Z"), zone("America/Sao_Paulo"));
  const VmDate berlin = VmDate::at(instant_of("2024-07-01T12:00:00Z"), zone("Europe/Berlin"));
  EXPECT_EQ(sao_paulo.valid()->offset.abbreviation, "-03");
  EXPECT_FALSE(sao_paulo.valid()->offset.has_textual_abbreviation());
  EXPECT_EQ(berlin.valid()->offset.abbreviation, "CEST");
  EXPECT_TRUE(berlin.valid()->offset.is_daylight_saving);
  EXPECT_TRUE(berlin.valid()->offset.has_textual_abbreviation());
}

}  // namespace
}  // namespace qel::expression
