#pragma once

// Fragments of date text shared by the display form and the format patterns.

#include <cstdint>
#include <string>

#include "core/expression/vm/date/vm_date.h"

namespace qel::expression {

// Right-aligned in `width` characters with `pad` ('0' puts the zeros after a minus sign, ' '
// puts spaces before it); pad 0 means no padding. `explicit_sign` writes "+" for non-negatives.
void append_padded(std::string& out, std::int64_t value, int width, char pad,
                   bool explicit_sign = false);

// Four digits for years 0 to 9999, else a sign and at least four digits (+10000, -0001).
void append_year(std::string& out, std::int64_t year);

// ".250", ".250000", ".250000001": the shortest of 3, 6 or 9 digits that holds the nanoseconds
// exactly; nothing for 0.
void append_short_fraction(std::string& out, std::uint32_t nanoseconds);
// Exactly `digits` (3, 6 or 9) leading digits of the nanoseconds, no dot.
void append_fraction_digits(std::string& out, std::uint32_t nanoseconds, int digits);

enum class OffsetStyle : std::uint8_t {
  HoursMinutes,            // +0200
  HoursColonMinutes,       // +02:00
  HoursMinutesSeconds,     // +02:00:00
  Hours,                   // +02
  HoursOptionalMinutes,    // +02, +0530: minutes only when not 0
};
// Seconds that a style does not show are dropped.
void append_offset(std::string& out, std::int32_t offset_seconds, OffsetStyle style);

// The abbreviation, or for a period without a textual one its offset as "+02" / "+0530".
void append_zone_abbreviation(std::string& out, const ZoneOffset& offset);

// "2024-07-01 14:05:09.250 CEST": the form of format() without a pattern.
// Year-month-day, `separator`, hours:minutes:seconds of a wall-clock reading, fields zero-padded.
void append_wall_date_time(std::string& out, const cctz::civil_second& wall, char separator);

void append_default_format(std::string& out, const ValidDate& date);

}  // namespace qel::expression
