#pragma once

// Units of time, their words, and the amounts that `add` and `sub` apply.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/duration_error.h"
#include "core/types/decimal/decimal.h"

namespace qel::expression {

enum class DurationUnit : std::uint8_t { Second, Minute, Hour, Day, Week, Month, Quarter, Year };

// The 32 unit words in their fixed order ("seconds", "second", "secs", "sec", "s", "minutes", …,
// "years", "year", "y"): also the values of the DurationUnit parameter type of the date methods.
std::span<const std::string_view> duration_unit_words() noexcept;

// Byte-for-byte ("m" is a minute, "M" a month).
std::optional<DurationUnit> parse_duration_unit(std::string_view word) noexcept;
// The same, failing with "Invalid duration unit".
std::expected<DurationUnit, DateError> duration_unit_argument(std::string_view word);

// Seconds of the units of fixed length; none for month, quarter and year.
std::optional<std::int64_t> duration_unit_seconds(DurationUnit unit) noexcept;

// An amount of time as three independent counts.
struct DurationValue {
  std::int64_t seconds = 0;  // second- to week-based terms
  std::int32_t months = 0;   // calendar months (a quarter counts three)
  std::int32_t years = 0;    // calendar years

  friend bool operator==(const DurationValue&, const DurationValue&) = default;
};

// Terms of a number and a unit word: "1h 30m", "1h30m", "90 min", "2 weeks 1 day". Repeated
// terms add up, the calendar ones too ("1M 2M" is three months); a count that leaves its range is
// NumberOverflow. Results are never negative.
std::expected<DurationValue, DurationParseError> parse_duration_string(std::string_view text);

// The amount of add and sub given as a duration string; its parse error is the call's error.
std::expected<DurationValue, DateError> duration_from_text(std::string_view text);

// The amount given as a number and a unit word. Fixed-length units: the exact product cut toward
// zero to seconds (1.5 hours is 5400). Calendar units: the number cut toward zero to a signed
// 32-bit count (quarters times three). A word that is not a unit, or a count that does not fit,
// fails with "Invalid duration unit".
std::expected<DurationValue, DateError> duration_from_number(const types::Decimal& amount,
                                                             std::string_view unit_word);

}  // namespace qel::expression
