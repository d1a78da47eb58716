/*
 * Turns a variable into a date by its kind, and moves dates between zones. The overloads that take
 * a zone name or no zone first settle on a zone and then call the one that takes a TimeZone, where
 * the kinds are told apart. An unusable value comes back as the invalid date, a normal result; the
 * error path is left to unknown zone names and a clock that cannot be read.
 */
#include "core/expression/vm/date/date_conversion.h"

#include "core/expression/vm/date/date_reading.h"
#include "core/types/support/expected.h"

namespace qel::expression {
namespace {

// Splits milliseconds into whole seconds and a nanosecond part that must not be negative. Division
// cuts toward zero, so -1 gives 0 seconds and remainder -1, which the borrow turns into -1 seconds
// and 999 milliseconds; without it the unsigned cast would wrap.
VmDate date_from_millis(const types::Decimal& number, const TimeZone& zone) {
  const std::optional<std::int64_t> millis = number.to_int64();
  if (!millis) return VmDate::invalid();
  std::int64_t seconds = *millis / 1000;
  std::int64_t remainder = *millis % 1000;
  if (remainder < 0) remainder += 1000, --seconds;
  return VmDate::at({seconds, static_cast<std::uint32_t>(remainder * 1'000'000)}, zone);
}

// The first text form that reads, as a wall clock; none when no form reads.
std::optional<WallClock> read_date_text(std::string_view text) {
  if (const std::optional<Rfc3339Reading> rfc3339 = read_rfc3339(text)) return rfc3339->wall;
  if (auto wall = read_date_hour_minute_second(text)) return wall;
  if (auto wall = read_date_hour_minute(text)) return wall;
  return read_date_only(text);
}

}  // namespace

std::expected<VmDate, DateError> variable_to_date(const types::Variable& value,
                                                  const TimeZone& zone,
                                                  const DateEnvironment& environment) {
  switch (value.kind()) {
    case types::VariableKind::Dynamic:
      if (const VmDate* date = variable_as_date(value)) return *date;
      return VmDate::invalid();
    case types::VariableKind::Number:
      return date_from_millis(*value.as_number(), zone);
    case types::VariableKind::String: {
      const std::string_view text = *value.string_view();
      // Comes before the zone lookup so that a written date never needs the clock. A skipped wall
      // time returns the invalid date from here and does not go on to the lookup.
      if (const std::optional<WallClock> wall = read_date_text(text)) {
        return VmDate::from_wall_clock_earlier(*wall, zone);
      }
      // Uses find and not zone_named, because an unknown name in the value is an invalid date and
      // not an error.
      if (const std::optional<TimeZone> named = environment.zones().find(text)) {
        QEL_ASSIGN_OR_RETURN(const Instant now, environment.current_instant());
        return VmDate::at(now, *named);
      }
      return VmDate::invalid();
    }
    // Listed by name without a default, so that a compiler checking enum switches can point out a
    // new kind.
    case types::VariableKind::Null:
    case types::VariableKind::Bool:
    case types::VariableKind::Array:
    case types::VariableKind::Object:
      break;
  }
  return VmDate::invalid();
}

std::expected<VmDate, DateError> variable_to_date(const types::Variable& value,
                                                  const DateEnvironment& environment) {
  return variable_to_date(value, environment.local_zone(), environment);
}

std::expected<VmDate, DateError> date_now(const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const Instant now, environment.current_instant());
  return VmDate::at(now, environment.local_zone());
}

std::expected<VmDate, DateError> variable_to_date_in_zone(const types::Variable& value,
                                                          std::string_view zone_name,
                                                          const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const TimeZone zone, environment.zone_named(zone_name));
  return variable_to_date(value, zone, environment);
}

VmDate date_tz(const VmDate& date, const TimeZone& zone) {
  const ValidDate* valid = date.valid();
  return valid != nullptr ? VmDate::at(valid->instant, zone) : VmDate::invalid();
}

std::expected<VmDate, DateError> date_tz(const VmDate& date, std::string_view zone_name,
                                         const DateEnvironment& environment) {
  QEL_ASSIGN_OR_RETURN(const TimeZone zone, environment.zone_named(zone_name));
  return date_tz(date, zone);
}

}  // namespace qel::expression
