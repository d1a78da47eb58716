#pragma once

// How values become dates (the `d` built-in and the second date of `diff` and the comparisons),
// and the `tz` method.

#include <expected>
#include <string_view>

#include "core/expression/vm/date/date_environment.h"
#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/vm_date.h"
#include "core/types/variable/variable.h"

namespace qel::expression {

// The value as a date read in `zone`:
//  - a date: that date in its own zone (`zone` is not applied);
//  - another dynamic value (an interval): invalid;
//  - a number: Unix milliseconds, cut toward zero to a signed 64-bit integer;
//  - a text: RFC 3339, then "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d" — the first that
//    reads the whole text decides, and its date and time are a wall-clock reading in `zone` (a
//    written RFC 3339 offset is dropped: stored expressions rely on the written wall time being
//    kept); a reading that occurs twice gives the earlier instant, one that is skipped the invalid
//    date. Failing those, the exact name of a zone gives the current instant in that zone;
//  - anything else: invalid.
// The only error is a clock that cannot be read, for a zone-name text.
std::expected<VmDate, DateError> variable_to_date(const types::Variable& value,
                                                  const TimeZone& zone,
                                                  const DateEnvironment& environment);
// In the local zone.
std::expected<VmDate, DateError> variable_to_date(const types::Variable& value,
                                                  const DateEnvironment& environment);

// d(): the current instant in the local zone.
std::expected<VmDate, DateError> date_now(const DateEnvironment& environment);
// d(value, zone_name): "Invalid timezone" for a name that is not a zone, checked before the value
// is looked at.
std::expected<VmDate, DateError> variable_to_date_in_zone(const types::Variable& value,
                                                          std::string_view zone_name,
                                                          const DateEnvironment& environment);

// tz: the same instant (nanoseconds included) in another zone; invalid stays invalid.
VmDate date_tz(const VmDate& date, const TimeZone& zone);
// "Invalid timezone" for a name that is not a zone, checked before the date's validity.
std::expected<VmDate, DateError> date_tz(const VmDate& date, std::string_view zone_name,
                                         const DateEnvironment& environment);

}  // namespace qel::expression
