/*
 * Reads the arguments of the older date functions into UTC wall clocks, time-of-day seconds and
 * date units. Numbers and texts meet in deprecated_date_argument, which sends texts through
 * parse_date_string, and both ways end in the same range check, plain_date_time. Errors carry a
 * message and, where there is one, the VM error that caused it; whether that cause is present
 * decides if the message is replaced on the way up.
 */
#include "core/expression/functions/date_builtins/legacy_dates.h"

#include <array>
#include <utility>

#include "core/expression/vm/date/date_reading.h"
#include "core/expression/vm/date/text_scan.h"

namespace qel::expression {

namespace {

constexpr std::string_view failed_conversion = "Failed to convert value to date time";

// Counts from the epoch in civil time, where no zone applies; negative seconds lead to dates
// before 1970.
WallClock utc_wall_clock(const Instant& instant) noexcept {
  return {cctz::civil_second(1970, 1, 1, 0, 0, 0) + instant.seconds, instant.nanoseconds};
}

VMError parse_failure(std::string_view text) { return ParseDateTimeErr{std::string(text)}; }

// One or two digits after optional white space, at most `limit`; `at` moves past them.
std::optional<int> read_field(std::string_view text, std::size_t& at, int limit) noexcept {
  at = skip_white_space(text, at);
  int value = 0;
  std::size_t digits = 0;
  // Stops after two digits, so "123" reads as 12 and the leftover "3" then fails as a missing
  // colon. The value stays below 100 and can't overflow.
  while (at < text.size() && digits < 2 && is_ascii_digit(text[at])) {
    value = value * 10 + (text[at] - '0');
    ++at;
    ++digits;
  }
  if (digits == 0 || value > limit) return std::nullopt;
  return value;
}

bool read_colon(std::string_view text, std::size_t& at) noexcept {
  if (at >= text.size() || text[at] != ':') return false;
  ++at;
  return true;
}

}  // namespace

DeprecatedDateError DeprecatedDateError::of(VMError error) {
  // The text has to be made before the error is moved into the result.
  std::string message = vm_error_text(error);
  return {std::move(message), std::move(error)};
}

// The context replaces the text of the cause, which stays reachable only through vm_error.
DeprecatedDateError DeprecatedDateError::wrapped(std::string_view context, VMError cause) {
  return {std::string(context), std::move(cause)};
}

// The nanoseconds are left out, so a time with a fraction gives the second it lies in.
std::int64_t unix_seconds(const WallClock& time) noexcept {
  return (time.time - cctz::civil_second(1970, 1, 1, 0, 0, 0));
}

std::optional<WallClock> plain_date_time(std::int64_t seconds) noexcept {
  const Instant instant{seconds, 0};
  if (!is_supported_instant(instant)) return std::nullopt;
  return utc_wall_clock(instant);
}

// Accepts "now", a date-time, a date alone or RFC 3339, in that order. The word "now" skips the
// range check that the other forms go through.
std::expected<WallClock, DeprecatedDateError> parse_date_string(
    std::string_view text, const DateEnvironment& environment) {
  if (text == "now") {
    const auto now = environment.current_instant();
    // No VM error is set here, which tells deprecated_date_argument to pass this message on
    // unchanged.
    if (!now) return std::unexpected(DeprecatedDateError{now.error().message(), std::nullopt});
    return utc_wall_clock(*now);
  }
  std::optional<WallClock> reading = read_date_hour_minute_second(text);
  if (!reading) reading = read_date_only(text);
  if (!reading) {
    if (const std::optional<Rfc3339Reading> rfc3339 = read_rfc3339(text)) {
      // The written offset counts here: the result is the UTC reading of that instant.
      reading = rfc3339->wall;
      reading->time -= rfc3339->offset_seconds;
    }
  }
  // Checked after the offset is applied, since the shift can push a date at the edge out of the
  // range.
  if (!reading || !plain_date_time(unix_seconds(*reading))) {
    return std::unexpected(DeprecatedDateError::of(parse_failure(text)));
  }
  return *reading;
}

std::expected<WallClock, DeprecatedDateError> deprecated_date_argument(
    const types::Variable& value, const DateEnvironment& environment) {
  if (const types::Decimal* number = value.as_number()) {
    // Drops the fraction, and is empty when the number doesn't fit into 64 signed bits. That case
    // keeps its own message, unlike a number that fits but is out of range.
    const std::optional<std::int64_t> seconds = number->to_int64();
    if (!seconds) {
      return std::unexpected(
          DeprecatedDateError::of(opcode_error("DateManipulation", "Failed to extract date")));
    }
    if (auto time = plain_date_time(*seconds)) return *time;
    return std::unexpected(
        DeprecatedDateError::wrapped(failed_conversion, parse_failure(number->display_text())));
  }
  if (const std::optional<std::string_view> text = value.string_view()) {
    auto time = parse_date_string(*text, environment);
    if (time) return *time;
    DeprecatedDateError& error = time.error();
    if (!error.vm_error) return std::unexpected(std::move(error));
    return std::unexpected(DeprecatedDateError::wrapped(failed_conversion, std::move(*error.vm_error)));
  }
  return std::unexpected(DeprecatedDateError::wrapped(
      failed_conversion, opcode_error("DateManipulation", "Unsupported type")));
}

std::expected<DateUnit, OpcodeErr> parse_date_unit(std::string_view text) {
  struct Word {
    std::string_view text;
    DateUnit unit;
  };
  // Case matters: "m" is a minute and "M" a month. The size must equal the number of rows, because
  // a spare row would have an empty text and so match an empty unit.
  static constexpr std::array<Word, 21> words{{
      {"s", DateUnit::Second},  {"second", DateUnit::Second}, {"seconds", DateUnit::Second},
      {"m", DateUnit::Minute},  {"minute", DateUnit::Minute}, {"minutes", DateUnit::Minute},
      {"h", DateUnit::Hour},    {"hour", DateUnit::Hour},     {"hours", DateUnit::Hour},
      {"d", DateUnit::Day},     {"day", DateUnit::Day},       {"days", DateUnit::Day},
      {"w", DateUnit::Week},    {"week", DateUnit::Week},     {"weeks", DateUnit::Week},
      {"M", DateUnit::Month},   {"month", DateUnit::Month},   {"months", DateUnit::Month},
      {"y", DateUnit::Year},    {"year", DateUnit::Year},     {"years", DateUnit::Year},
  }};
  for (const Word& word : words) {
    if (word.text == text) return word.unit;
  }
  return std::unexpected(OpcodeErr{"DateUnit", "Unknown date unit"});
}

// Reads hours with optional minutes and seconds: "10" gives 36000 and "10:30:15" gives 36000 +
// 1800 + 15 = 37815. The text must end right after a field, so trailing white space is refused.
std::optional<std::int64_t> read_time_of_day(std::string_view text) {
  std::size_t at = 0;
  const std::optional<int> hour = read_field(text, at, 23);
  if (!hour) return std::nullopt;
  std::int64_t seconds = std::int64_t{*hour} * 3600;
  if (at == text.size()) return seconds;
  if (!read_colon(text, at)) return std::nullopt;
  const std::optional<int> minute = read_field(text, at, 59);
  if (!minute) return std::nullopt;
  seconds += std::int64_t{*minute} * 60;
  if (at == text.size()) return seconds;
  if (!read_colon(text, at)) return std::nullopt;
  // Allows 60 for a leap second, so "23:59:60" gives 86400, one more than the last ordinary second
  // of a day.
  const std::optional<int> second = read_field(text, at, 60);
  if (!second || at != text.size()) return std::nullopt;
  return seconds + *second;
}

}  // namespace qel::expression
