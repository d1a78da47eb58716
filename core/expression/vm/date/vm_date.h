#pragma once

// VmDate: the date value of the expression language. Either an instant (UTC, nanosecond
// precision) read in a named zone, or the invalid date, which comes out of every conversion that
// fails and every operation on an invalid date. A date never changes once made.

#include <cctz/civil_time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/expression/vm/date/instant.h"
#include "core/expression/vm/date/time_zone.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

// The zone's offset in effect at an instant.
struct ZoneOffset {
  std::int32_t total_seconds = 0;  // standard plus daylight-saving offset, east of UTC
  bool is_daylight_saving = false;
  // As the database writes it: "CET", "EST", or "+0530" for a period without a textual one. It
  // points into the zone's rules, which live for the process.
  std::string_view abbreviation;

  // False for the numeric stand-ins ("-03", "+0530").
  bool has_textual_abbreviation() const noexcept;
};

struct ValidDate {
  Instant instant;
  TimeZone zone;
  ZoneOffset offset;
  cctz::civil_second wall;  // the wall-clock reading: instant plus offset

  WallClock wall_clock() const noexcept { return {wall, instant.nanoseconds}; }
};

class VmDate final : public types::DynamicVariable {
 public:
  VmDate() noexcept = default;  // invalid
  // A copy is a fresh value with its own (zero) reference count.
  VmDate(const VmDate& other) noexcept : types::DynamicVariable(), state_(other.state_) {}
  VmDate& operator=(const VmDate&) = delete;

  static VmDate invalid() noexcept { return VmDate(); }
  // The instant read in the zone; invalid outside the supported years.
  static VmDate at(const Instant& instant, const TimeZone& zone);
  // The instant of a wall-clock reading that occurs exactly once in the zone; invalid when it is
  // skipped or repeated there (or leaves the supported years).
  static VmDate from_unique_wall_clock(const WallClock& wall, const TimeZone& zone);
  // As above, but a repeated reading gives the earlier of its two instants.
  static VmDate from_wall_clock_earlier(const WallClock& wall, const TimeZone& zone);

  bool is_valid() const noexcept { return state_.has_value(); }
  // Null for the invalid date.
  const ValidDate* valid() const noexcept { return state_ ? &*state_ : nullptr; }

  // "2024-03-10T09:00:00+01:00", "2024-03-10T08:00:00Z", or "Invalid date".
  void display(std::string& out) const override;
  std::string_view type_name() const override { return "date"; }
  types::JsonValue to_value() const override;

  std::string display_text() const;

 private:
  explicit VmDate(ValidDate valid) noexcept : state_(valid) {}

  std::optional<ValidDate> state_;
};

// The date as a Variable of the Dynamic kind (a new shared value).
types::Variable date_variable(const VmDate& date);
// The date held by a Variable, or null when it holds none.
const VmDate* variable_as_date(const types::Variable& value) noexcept;

// Date equality of the language: instants only; two invalid dates are equal.
bool same_instant(const VmDate& a, const VmDate& b) noexcept;

}  // namespace qel::expression
