#include "core/expression/vm/date/vm_date.h"

#include <algorithm>

#include "core/expression/vm/date/date_writing.h"
#include "core/expression/vm/date/text_scan.h"

namespace qel::expression {
namespace {

using Seconds = cctz::time_point<cctz::seconds>;

Seconds to_time_point(std::int64_t seconds) { return Seconds(cctz::seconds(seconds)); }
std::int64_t from_time_point(const Seconds& point) { return point.time_since_epoch().count(); }

// Wall-clock readings more than a year beyond the supported ones cannot map into them; checking
// first keeps the library's arithmetic far from its limits.
bool is_plausible_wall_clock(const cctz::civil_second& wall) {
  return wall.year() >= min_supported_year - 1 && wall.year() <= max_supported_year + 1;
}

}  // namespace

bool ZoneOffset::has_textual_abbreviation() const noexcept {
  return !abbreviation.empty() && is_ascii_letter(abbreviation.front());
}

VmDate VmDate::at(const Instant& instant, const TimeZone& zone) {
  if (!is_supported_instant(instant)) return invalid();
  const cctz::time_zone::absolute_lookup lookup = zone.rules().lookup(to_time_point(instant.seconds));
  const ZoneOffset offset{lookup.offset, lookup.is_dst,
                          lookup.abbr != nullptr ? std::string_view(lookup.abbr) : std::string_view()};
  return VmDate(ValidDate{instant, zone, offset, lookup.cs});
}

VmDate VmDate::from_unique_wall_clock(const WallClock& wall, const TimeZone& zone) {
  if (!is_plausible_wall_clock(wall.time)) return invalid();
  const cctz::time_zone::civil_lookup lookup = zone.rules().lookup(wall.time);
  if (lookup.kind != cctz::time_zone::civil_lookup::UNIQUE) return invalid();
  return at({from_time_point(lookup.pre), wall.nanoseconds}, zone);
}

VmDate VmDate::from_wall_clock_earlier(const WallClock& wall, const TimeZone& zone) {
  if (!is_plausible_wall_clock(wall.time)) return invalid();
  const cctz::time_zone::civil_lookup lookup = zone.rules().lookup(wall.time);
  if (lookup.kind == cctz::time_zone::civil_lookup::SKIPPED) return invalid();
  const std::int64_t seconds = std::min(from_time_point(lookup.pre), from_time_point(lookup.post));
  return at({seconds, wall.nanoseconds}, zone);
}

void VmDate::display(std::string& out) const {
  if (!state_) {
    out += "Invalid date";
    return;
  }
  const cctz::civil_second& wall = state_->wall;
  append_wall_date_time(out, wall, 'T');
  if (state_->offset.total_seconds == 0) {
    out += 'Z';
  } else {
    append_offset(out, state_->offset.total_seconds, OffsetStyle::HoursColonMinutes);
  }
}

std::string VmDate::display_text() const {
  std::string out;
  display(out);
  return out;
}

types::JsonValue VmDate::to_value() const { return types::JsonValue(display_text()); }

types::Variable date_variable(const VmDate& date) {
  return types::Variable(types::make_dynamic<VmDate>(date));
}

const VmDate* variable_as_date(const types::Variable& value) noexcept {
  const types::DynamicPtr* dynamic = value.as_dynamic();
  return dynamic != nullptr ? (*dynamic)->as_any<VmDate>() : nullptr;
}

bool same_instant(const VmDate& a, const VmDate& b) noexcept {
  const ValidDate* left = a.valid();
  const ValidDate* right = b.valid();
  if (left == nullptr || right == nullptr) return left == right;
  return left->instant == right->instant;
}

}  // namespace qel::expression
