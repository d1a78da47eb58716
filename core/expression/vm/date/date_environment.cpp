/*
 * Bundles the zone database, local zone and clock, and builds the one set the process shares. The
 * free functions at the end read that shared set, so an environment built separately has no effect
 * on them; code that must honour one has to be handed it.
 */
#include "core/expression/vm/date/date_environment.h"

#include "core/expression/vm/date/local_zone.h"
#include "core/types/support/never_destroyed.h"

namespace qel::expression {

DateEnvironment::DateEnvironment(std::shared_ptr<const ZoneDatabase> zones, TimeZone local_zone,
                                 Clock clock)
    : zones_(std::move(zones)), local_zone_(local_zone), clock_(clock) {}

const DateEnvironment& DateEnvironment::process() {
  // Read by the runtime's threads, which may still be running when the process exits.
  static const types::NeverDestroyed<DateEnvironment> environment([] {
    // Fetched first because the local zone is looked up in this same database.
    const std::shared_ptr<const ZoneDatabase>& zones = ZoneDatabase::system();
    return DateEnvironment(zones, resolve_local_zone(*zones, "/"), Clock::from_process_environment());
  }());
  return *environment;
}

// Turns a failed lookup into an error, for callers to whom an unknown name is a bad argument.
std::expected<TimeZone, DateError> DateEnvironment::zone_named(std::string_view name) const {
  if (std::optional<TimeZone> zone = zones_->find(name)) return *zone;
  return std::unexpected(DateError(DateErrorCode::InvalidTimezone));
}

std::expected<Instant, DateError> current_instant() {
  return DateEnvironment::process().current_instant();
}

const TimeZone& local_time_zone() { return DateEnvironment::process().local_zone(); }

}  // namespace qel::expression
