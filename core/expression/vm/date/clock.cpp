#include "core/expression/vm/date/clock.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/expression/vm/date/date_reading.h"
#include "core/expression/vm/date/text_scan.h"

namespace qel::expression {

Clock Clock::from_mock_setting(std::optional<std::string_view> raw_value) {
  if (!raw_value || !is_valid_utf8(*raw_value)) return system();
  if (const std::optional<Instant> instant = read_mock_utc_time(*raw_value)) return fixed(*instant);
  return unreadable_mock();
}

Clock Clock::from_process_environment() {
  // Read once per process by the caller (the process date environment), before any evaluation
  // thread could change the environment.
  const char* raw = std::getenv(std::string(mock_time_variable).c_str());  // NOLINT(concurrency-mt-unsafe)
  return from_mock_setting(raw != nullptr ? std::optional<std::string_view>(raw) : std::nullopt);
}

std::expected<Instant, DateError> Clock::now() const {
  switch (mode_) {
    case Mode::Fixed: return instant_;
    case Mode::UnreadableMock: return std::unexpected(DateError(DateErrorCode::InvalidMockTime));
    case Mode::System: break;
  }
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  // Floor division keeps a clock set before 1970 in the Instant's field order.
  std::int64_t seconds = since_epoch / nanoseconds_per_second;
  std::int64_t nanoseconds = since_epoch % nanoseconds_per_second;
  if (nanoseconds < 0) nanoseconds += nanoseconds_per_second, --seconds;
  return Instant{seconds, static_cast<std::uint32_t>(nanoseconds)};
}

}  // namespace qel::expression
