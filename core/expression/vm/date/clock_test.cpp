#include "core/expression/vm/date/clock.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "core/expression/vm/date/date_environment.h"
#include "core/expression/vm/date/date_reading.h"

namespace qel::expression {
namespace {

constexpr std::int64_t may_first_2024_noon = 1'714'564'800;

TEST(MockUtcTime, RelaxedRfc3339) {
  struct Case {
    std::string_view text;
    std::optional<Instant> expected;
  };
  const Case cases[] = {
      {"2024-05-01T12:00:00Z", Instant{may_first_2024_noon, 0}},
      {"2024-05-01t12:00:00z", Instant{may_first_2024_noon, 0}},
      {"2024-05-01 12:00:00 UTC", Instant{may_first_2024_noon, 0}},
      {"2024-05-01T12:00:00utc", Instant{may_first_2024_noon, 0}},
      {"2024-05-01T12:00:00 Utc  \n", Instant{may_first_2024_noon, 0}},
      {"2024-05-01T14:00:00+02:00", Instant{may_first_2024_noon, 0}},
      {"2024-05-01T14:00:00+0200", Instant{may_first_2024_noon, 0}},
      {"2024-05-01T07:00:00-05:00", Instant{may_first_2024_noon, 0}},
      {"2024-05-01T12:00:00.25Z", Instant{may_first_2024_noon, 250'000'000}},
      {"1969-12-31T23:59:59.5Z", Instant{-1, 500'000'000}},
      {"2024-05-01T12:00:00", std::nullopt},
      {"2024-05-01", std::nullopt},
      {"2024-05-01T12:00Z", std::nullopt},
      {"2024-5-01T12:00:00Z", std::nullopt},
      {"2024-02-30T12:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T12:00:00Z x", std::nullopt},
      {" 2024-05-01T12:00:00Z", std::nullopt},
      {"2024-05-01T12:00:00 GMT", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_mock_utc_time(c.text), c.expected) << c.text;
  }
}

TEST(Clock, FromTheMockSetting) {
  const auto fixed = Clock::from_mock_setting("2024-05-01T12:00:00Z");
  for (int reading = 0; reading < 3; ++reading) {
    ASSERT_TRUE(fixed.now().has_value());
    EXPECT_EQ(*fixed.now(), (Instant{may_first_2024_noon, 0}));  // it never advances
  }
  // Set but unreadable: every reading fails, never the real clock.
  for (const std::string_view bad : {"", "yesterday", "2024-05-01"}) {
    const auto now = Clock::from_mock_setting(bad).now();
    ASSERT_FALSE(now.has_value()) << bad;
    EXPECT_EQ(now.error(), DateError(DateErrorCode::InvalidMockTime));
    EXPECT_EQ(now.error().message(), "Mock time in __QEL_MOCK_UTC_TIME is not a valid date-time");
  }
  // Absent or not UTF-8: the system clock, which always reads.
  EXPECT_TRUE(Clock::from_mock_setting(std::nullopt).now().has_value());
  EXPECT_TRUE(Clock::from_mock_setting("2024-05-01T12:00:00Z\xFF").now().has_value());
  const auto system = Clock::system().now();
  ASSERT_TRUE(system.has_value());
  EXPECT_LT(system->nanoseconds, 1'000'000'000u);
}

// The only test that touches the process's own date environment: the mock is read on first use
// and kept, whatever the variable says later.
TEST(ProcessDateEnvironment, ReadsTheMockOnceOnFirstUse) {
  ASSERT_EQ(setenv("__QEL_MOCK_UTC_TIME", "2024-05-01T12:00:00Z", 1), 0);
  const auto first = current_instant();
  ASSERT_EQ(setenv("__QEL_MOCK_UTC_TIME", "2030-01-01T00:00:00Z", 1), 0);
  const auto second = current_instant();
  unsetenv("__QEL_MOCK_UTC_TIME");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, (Instant{may_first_2024_noon, 0}));
  EXPECT_EQ(second, first);
  EXPECT_EQ(&DateEnvironment::process(), &DateEnvironment::process());
  // Whatever the machine's zone is, it is a zone of the installed database (or built-in UTC).
  const std::string_view local = local_time_zone().name();
  EXPECT_TRUE(local == "UTC" || ZoneDatabase::system()->contains(local)) << local;
}

}  // namespace
}  // namespace qel::expression
