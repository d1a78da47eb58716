#pragma once

// The clock behind "now": the system's real-time clock, or a fixed instant taken from the
// environment variable __QEL_MOCK_UTC_TIME. A value that is set but unreadable never falls back to
// the real clock: every use of "now" fails instead, so a mistyped mock cannot silently make tests
// or replays depend on the real date.

#include <expected>
#include <optional>
#include <string_view>

#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/instant.h"

namespace qel::expression {

inline constexpr std::string_view mock_time_variable = "__QEL_MOCK_UTC_TIME";

class Clock {
 public:
  static Clock system() noexcept { return Clock(Mode::System, {}); }
  static Clock fixed(Instant instant) noexcept { return Clock(Mode::Fixed, instant); }
  static Clock unreadable_mock() noexcept { return Clock(Mode::UnreadableMock, {}); }

  // From the raw value of __QEL_MOCK_UTC_TIME (none when the variable is absent): absent or not
  // UTF-8 gives the system clock, a readable date-time a fixed clock, anything else a clock whose
  // every reading fails.
  static Clock from_mock_setting(std::optional<std::string_view> raw_value);
  // Reads the variable of this process.
  static Clock from_process_environment();

  std::expected<Instant, DateError> now() const;

 private:
  enum class Mode { System, Fixed, UnreadableMock };
  Clock(Mode mode, Instant instant) noexcept : mode_(mode), instant_(instant) {}

  Mode mode_;
  Instant instant_;
};

}  // namespace qel::expression
