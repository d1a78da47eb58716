#pragma once

// The duration texts of the older `duration` function: terms of a number and a unit word as in
// "1h 30m" or "1500ms", with sub-second units and fixed-length months and years, and messages of
// their own.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace qel::expression {

struct LegacyDuration {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;  // below one second

  friend bool operator==(const LegacyDuration&, const LegacyDuration&) = default;
};

// Every term adds to one total; the error is the message of the call.
std::expected<LegacyDuration, std::string> parse_legacy_duration(std::string_view text);

}  // namespace qel::expression
