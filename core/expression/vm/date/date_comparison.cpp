/*
 * Measures the distance between two dates and tests their order, optionally by calendar unit.
 * Differences in short units are integer divisions of milliseconds, while months, quarters and
 * years go through month_difference, which interpolates between calendar anchors. The order tests
 * build the period around the first date, in that date's zone, and place the other date's instant
 * against its bounds. An invalid date yields no difference and makes every comparison false.
 */
#include "core/expression/vm/date/date_comparison.h"

#include <cmath>
#include <limits>

#include "core/expression/vm/date/date_arithmetic.h"

namespace qel::expression {
namespace {

std::int64_t saturating_truncate(double value) {
  constexpr double limit = 9'223'372'036'854'775'808.0;  // 2^63
  if (std::isnan(value)) return 0;
  // Casting a double outside the 64-bit range is undefined, so both ends are caught first; 2^63
  // itself is already one too large.
  if (value >= limit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);  // cuts toward zero
}

// `date` moved by whole calendar months as add does; the date itself when that is invalid.
VmDate month_anchor(const ValidDate& date, std::int64_t months) {
  const VmDate moved = apply_duration(VmDate::at(date.instant, date.zone),
                                      DurationValue{0, static_cast<std::int32_t>(months), 0});
  // Falling back to the unmoved date lets millis_of read the anchor without a check.
  return moved.is_valid() ? moved : VmDate::at(date.instant, date.zone);
}

// The date must be valid, as the pointer is dereferenced untested.
std::int64_t millis_of(const VmDate& date) { return timestamp_millis(date.valid()->instant); }

bool is_before_test(const ValidDate& r, const ValidDate& o, const VmDate& receiver,
                    std::optional<DurationUnit> unit) {
  if (!unit) return r.instant < o.instant;
  const VmDate end = end_of_period(receiver, *unit);
  // With the end beyond the supported years, nothing counts as later than the period.
  return end.is_valid() && end.valid()->instant < o.instant;
}

bool is_after_test(const ValidDate& r, const ValidDate& o, const VmDate& receiver,
                   std::optional<DurationUnit> unit) {
  if (!unit) return r.instant > o.instant;
  const VmDate start = start_of_period(receiver, *unit);
  return start.is_valid() && o.instant < start.valid()->instant;
}

}  // namespace

// Months from b to a, positive when a is later. For March 15 and February 10, 2024 at midnight
// UTC, whole is -1 and the anchor February 15; b lies 5 days before it, in a span of 31 days back
// to January 15, so the result is 1 + 5/31, about 1.16.
double month_difference(const ValidDate& a, const ValidDate& b) {
  // Starting from the larger day lets month ends match by clamping: March 31 to February 29 is
  // exactly one month. The swapped call cannot swap again.
  if (a.wall.day() < b.wall.day()) return -month_difference(b, a);
  const std::int64_t whole =
      (b.wall.year() - a.wall.year()) * 12 + (b.wall.month() - a.wall.month());
  const VmDate anchor = month_anchor(a, whole);
  const std::int64_t b_millis = timestamp_millis(b.instant);
  const std::int64_t anchor_millis = millis_of(anchor);
  double fraction = 0;
  if (b_millis < anchor_millis) {
    const std::int64_t span = anchor_millis - millis_of(month_anchor(a, whole - 1));
    // The span is 0 when both anchors fell back to the same date; the test avoids dividing by it.
    if (span != 0) fraction = static_cast<double>(b_millis - anchor_millis) / static_cast<double>(span);
  } else {
    const std::int64_t span = millis_of(month_anchor(a, whole + 1)) - anchor_millis;
    if (span != 0) fraction = static_cast<double>(b_millis - anchor_millis) / static_cast<double>(span);
  }
  return -(static_cast<double>(whole) + fraction);
}

std::optional<std::int64_t> date_diff(const VmDate& date, const VmDate& other,
                                      std::optional<DurationUnit> unit) {
  const ValidDate* a = date.valid();
  const ValidDate* b = other.valid();
  if (a == nullptr || b == nullptr) return std::nullopt;
  // Both timestamps lie within the supported years, so neither the difference nor the wall-clock
  // correction can overflow.
  const std::int64_t millis = timestamp_millis(a->instant) - timestamp_millis(b->instant);
  if (!unit) return millis;
  // Fixed-length units divide exactly in integers: the same cut toward zero as a floating-point
  // quotient, without its rounding for differences beyond 2^53 milliseconds.
  const std::int64_t wall_millis =
      millis + 1000 * (std::int64_t{a->offset.total_seconds} - b->offset.total_seconds);
  switch (*unit) {
    case DurationUnit::Second: return millis / 1'000;
    case DurationUnit::Minute: return millis / 60'000;
    case DurationUnit::Hour: return millis / 3'600'000;
    // Days and weeks count wall-clock time: from midnight on March 31, 2024 in Berlin to the next
    // midnight only 23 hours pass, but the offset grows by 3600 seconds, which makes a full day.
    case DurationUnit::Day: return wall_millis / 86'400'000;
    case DurationUnit::Week: return wall_millis / 604'800'000;
    case DurationUnit::Month: return saturating_truncate(month_difference(*a, *b));
    case DurationUnit::Quarter: return saturating_truncate(month_difference(*a, *b) / 3);
    // February 29, 2024 against February 28, 2023 is 12 months by clamping, hence 1 year.
    case DurationUnit::Year: return saturating_truncate(month_difference(*a, *b) / 12);
  }
  return millis;
}

bool is_same_period(const VmDate& date, const VmDate& other, std::optional<DurationUnit> unit) {
  const ValidDate* r = date.valid();
  const ValidDate* o = other.valid();
  if (r == nullptr || o == nullptr) return false;
  // Compares whole milliseconds, so a difference below one millisecond still counts as the same.
  if (!unit) return timestamp_millis(r->instant) == timestamp_millis(o->instant);
  const VmDate start = start_of_period(date, *unit);
  const VmDate end = end_of_period(date, *unit);
  if (!start.is_valid() || !end.is_valid()) return false;
  // Both bounds belong to the period, and the other date's own zone has no influence.
  return start.valid()->instant <= o->instant && o->instant <= end.valid()->instant;
}

bool date_compare(const VmDate& date, const VmDate& other, DateComparison comparison,
                  std::optional<DurationUnit> unit) {
  const ValidDate* r = date.valid();
  const ValidDate* o = other.valid();
  if (r == nullptr || o == nullptr) return false;
  switch (comparison) {
    case DateComparison::IsSame:
      return is_same_period(date, other, unit);
    case DateComparison::IsBefore:
      return is_before_test(*r, *o, date, unit);
    case DateComparison::IsAfter:
      return is_after_test(*r, *o, date, unit);
    case DateComparison::IsSameOrBefore:
      // The two tests cover adjoining ranges, after the period and within it, so together they
      // accept any instant from its start on.
      return is_before_test(*r, *o, date, unit) || is_same_period(date, other, unit);
    case DateComparison::IsSameOrAfter:
      return is_after_test(*r, *o, date, unit) || is_same_period(date, other, unit);
  }
  return false;
}

}  // namespace qel::expression
