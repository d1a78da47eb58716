#pragma once

// Dates made from dates: moving by an amount (add, sub), replacing one wall-clock field (set), and
// the first and last instant of the period that holds a date (startOf, endOf).
//
// Whenever a step changes the wall-clock reading, the new reading is mapped back to an instant in
// the same zone; it must occur there exactly once (a reading skipped by a daylight-saving change,
// or repeated by one, makes the result invalid), and it must stay within the supported years.

#include <expected>

#include "core/expression/vm/date/date_error.h"
#include "core/expression/vm/date/duration.h"
#include "core/expression/vm/date/vm_date.h"
#include "core/types/decimal/decimal.h"

namespace qel::expression {

// Three steps in order, each skipped when its count is 0 (so adding seconds never re-maps the
// wall clock, and one hour added inside a repeated hour stays valid):
//  1. seconds on the UTC time line (a day is 86400 seconds); more than 9223372036854775 either
//     way gives the invalid date;
//  2. months on the wall clock, the day clamped to the target month's last day;
//  3. years on the wall clock (February 29 into a common year is invalid).
VmDate apply_duration(const VmDate& date, const DurationValue& amount);

VmDate date_add(const VmDate& date, const DurationValue& amount);
// The counts negated.
VmDate date_sub(const VmDate& date, const DurationValue& amount);

// Replaces the wall-clock field of `unit` with `value`. The value must not be negative and, cut
// toward zero, must be below 2^32 ("Invalid duration value"); that is checked before an invalid
// date gives the invalid date. Out-of-range fields (hour 25, April 31, month 2 on January 31,
// years from 2^31) give the invalid date; week and quarter leave the date unchanged.
std::expected<VmDate, DateError> date_set(const VmDate& date, DurationUnit unit,
                                          const types::Decimal& value);

// The first and the last instant (…T23:59:59.999999999 for a day) of the period of `unit` that
// holds the date; weeks run Monday to Sunday, quarters start in January, April, July and
// October. The bound's wall-clock reading is computed from the date's own reading and mapped
// back once, so that every date lies within its own periods, also across daylight-saving
// changes: a bound reading that occurs twice is the occurrence on the date's side of the change
// for second, minute and hour, else the earlier one for a start and the later one for an end; a
// bound reading that is skipped gives the first instant after the gap for a start and the last
// one before it for an end. Invalid only for the invalid date or a bound beyond the supported
// years.
VmDate start_of_period(const VmDate& date, DurationUnit unit);
VmDate end_of_period(const VmDate& date, DurationUnit unit);

}  // namespace qel::expression
