#pragma once

// How far apart two dates are (diff) and how they relate (isSame, isBefore, …), exactly or by the
// period of a unit that holds the receiver.

#include <cstdint>
#include <optional>

#include "core/expression/functions/method_kind.h"
#include "core/expression/vm/date/duration.h"
#include "core/expression/vm/date/vm_date.h"

namespace qel::expression {

// How much later `date` is than `other`: milliseconds without a unit; with one, the quotient cut
// toward zero (saturating at the signed 64-bit range). Days and weeks count wall-clock time, so
// a calendar day across a daylight-saving change is one day; months, quarters and years follow
// calendar months with a fraction between anchors. None (Null) when either date is invalid.
std::optional<std::int64_t> date_diff(const VmDate& date, const VmDate& other,
                                      std::optional<DurationUnit> unit);

// How many months `a` is later than `b`, on each date's own wall clock.
double month_difference(const ValidDate& a, const ValidDate& b);

// Without a unit: equal millisecond timestamps. With one: `other` lies within the receiver's
// period. False when either date (or the period) is invalid.
bool is_same_period(const VmDate& date, const VmDate& other, std::optional<DurationUnit> unit);

// isSame, isBefore, isAfter, isSameOrBefore, isSameOrAfter; instants at full precision. With a
// unit only the receiver's period counts: `other` is compared as an instant.
bool date_compare(const VmDate& date, const VmDate& other, DateComparison comparison,
                  std::optional<DurationUnit> unit);

}  // namespace qel::expression
