#pragma once

// What the date operations need from outside a value: the zone database, the local zone and the
// clock. The process has one, computed once on first use and never changed; tests build their own
// so that no result depends on the machine's clock or zone.

#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "core/expression/vm/date/clock.h"
#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/time_zone.h"

namespace qel::expression {

class DateEnvironment {
 public:
  DateEnvironment(std::shared_ptr<const ZoneDatabase> zones, TimeZone local_zone, Clock clock);

  // The installed zone database, the local zone of the system configuration and the clock of
  // __QEL_MOCK_UTC_TIME. Built under a once-only guard; read without locking afterwards.
  static const DateEnvironment& process();

  const ZoneDatabase& zones() const noexcept { return *zones_; }
  const TimeZone& local_zone() const noexcept { return local_zone_; }
  // Fails only when the mock time is set but unreadable.
  std::expected<Instant, DateError> current_instant() const { return clock_.now(); }

  // The zone of that exact name, else "Invalid timezone".
  std::expected<TimeZone, DateError> zone_named(std::string_view name) const;

 private:
  std::shared_ptr<const ZoneDatabase> zones_;
  TimeZone local_zone_;
  Clock clock_;
};

// The process's values.
std::expected<Instant, DateError> current_instant();
const TimeZone& local_time_zone();

}  // namespace qel::expression
