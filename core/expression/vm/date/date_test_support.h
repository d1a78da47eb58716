#pragma once

// Fixed surroundings for date tests: the installed zone database with a named local zone and a
// mock clock, so that no result depends on the machine's own zone or clock.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/expression/vm/date/date_conversion.h"
#include "core/expression/vm/date/date_environment.h"
#include "core/expression/vm/date/date_reading.h"
#include "core/expression/vm/date/vm_date.h"

namespace qel::expression::testing {

// 2024-05-01T12:00:00Z.
inline Instant default_now() { return *read_mock_utc_time("2024-05-01T12:00:00Z"); }

inline TimeZone zone(std::string_view name) {
  const std::optional<TimeZone> found = ZoneDatabase::system()->find(name);
  EXPECT_TRUE(found.has_value()) << "zone " << name;
  return found.value_or(TimeZone::utc());
}

inline DateEnvironment environment(std::string_view local_zone = "UTC",
                                   Clock clock = Clock::fixed(default_now())) {
  return DateEnvironment(ZoneDatabase::system(), zone(local_zone), clock);
}

// d(text) in the environment's local zone, or d(text, zone_name).
inline VmDate date_of(std::string_view text, std::optional<std::string_view> zone_name = std::nullopt,
                      const DateEnvironment& env = environment()) {
  const types::Variable value = types::variable_from_str(text);
  const std::expected<VmDate, DateError> date =
      zone_name ? variable_to_date_in_zone(value, *zone_name, env) : variable_to_date(value, env);
  EXPECT_TRUE(date.has_value()) << text;
  return date.value_or(VmDate::invalid());
}

inline Instant instant_of(std::string_view utc_text) {
  const std::optional<Instant> instant = read_mock_utc_time(utc_text);
  EXPECT_TRUE(instant.has_value()) << utc_text;
  return instant.value_or(Instant{});
}

// The display text plus the nanoseconds when there are any, so that tests see the full instant.
inline std::string shown(const VmDate& date) {
  std::string text = date.display_text();
  if (const ValidDate* valid = date.valid(); valid != nullptr && valid->instant.nanoseconds != 0) {
    text += " +";
    text += std::to_string(valid->instant.nanoseconds);
    text += "ns";
  }
  return text;
}

}  // namespace qel::expression::testing
