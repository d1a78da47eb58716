/*
 * Builds date text by appending to the caller's string, so the text already there stays and the
 * order of calls is the order of the output. Numbers of different kinds meet in append_padded,
 * which the year, fraction, offset and wall-clock writers call with their own widths. The default
 * format chains three of these writers: wall-clock fields, then the fraction when there is one,
 * then the zone after a space.
 */
#include "core/expression/vm/date/date_writing.h"

#include <charconv>

namespace qel::expression {

void append_padded(std::string& out, std::int64_t value, int width, char pad, bool explicit_sign) {
  // A 64-bit magnitude has at most 20 digits, so the conversion always fits and its error code
  // needs no check.
  char digits[24];
  // The magnitude in unsigned arithmetic keeps INT64_MIN defined.
  const std::uint64_t magnitude =
      value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
  const int digit_count = static_cast<int>(end - digits);
  const char sign = value < 0 ? '-' : (explicit_sign ? '+' : '\0');
  const int used = digit_count + (sign != '\0' ? 1 : 0);
  // The width includes the sign: -1 at width 5 uses 2 characters and gets 3 zeros, giving -0001. A
  // value wider than the field is written whole, without cutting.
  const int fill = pad != 0 && width > used ? width - used : 0;
  if (pad == ' ') out.append(static_cast<std::size_t>(fill), ' ');
  if (sign != '\0') out += sign;
  if (pad == '0') out.append(static_cast<std::size_t>(fill), '0');
  out.append(digits, end);
}

void append_year(std::string& out, std::int64_t year) {
  if (year >= 0 && year <= 9999) {
    append_padded(out, year, 4, '0');
  } else {
    // The width is 5 because the forced sign takes one place, which leaves at least four digits
    // for the year.
    append_padded(out, year, 5, '0', true);
  }
}

void append_fraction_digits(std::string& out, std::uint32_t nanoseconds, int digits) {
  std::uint32_t value = nanoseconds;
  // Dividing cuts and does not round. For 5,000,000 ns and 3 digits, six divisions leave 5, and
  // the padding below restores the leading zeros as 005.
  for (int dropped = 9 - digits; dropped > 0; --dropped) value /= 10;
  append_padded(out, value, digits, '0');
}

void append_short_fraction(std::string& out, std::uint32_t nanoseconds) {
  if (nanoseconds == 0) return;
  out += '.';
  // Divisibility picks the length: 250,000 ns is no multiple of a million but is one of a
  // thousand, so it takes six digits and reads .000250.
  const int digits = nanoseconds % 1'000'000 == 0 ? 3 : nanoseconds % 1'000 == 0 ? 6 : 9;
  append_fraction_digits(out, nanoseconds, digits);
}

void append_offset(std::string& out, std::int32_t offset_seconds, OffsetStyle style) {
  // The sign is taken from the whole offset, because the hours alone can lose it: -1800 seconds
  // has 0 hours and must still read -0030.
  out += offset_seconds < 0 ? '-' : '+';
  // Widening before the negation keeps the smallest 32-bit value defined.
  const std::int64_t magnitude = offset_seconds < 0 ? -std::int64_t{offset_seconds} : offset_seconds;
  const std::int64_t hours = magnitude / 3600;
  const std::int64_t minutes = magnitude / 60 % 60;
  const std::int64_t seconds = magnitude % 60;
  append_padded(out, hours, 2, '0');
  switch (style) {
    case OffsetStyle::HoursMinutes:
      append_padded(out, minutes, 2, '0');
      break;
    case OffsetStyle::HoursColonMinutes:
      out += ':';
      append_padded(out, minutes, 2, '0');
      break;
    case OffsetStyle::HoursMinutesSeconds:
      out += ':';
      append_padded(out, minutes, 2, '0');
      out += ':';
      append_padded(out, seconds, 2, '0');
      break;
    case OffsetStyle::Hours:
      break;
    case OffsetStyle::HoursOptionalMinutes:
      if (minutes != 0) append_padded(out, minutes, 2, '0');
      break;
  }
}

void append_zone_abbreviation(std::string& out, const ZoneOffset& offset) {
  if (offset.has_textual_abbreviation()) {
    out += offset.abbreviation;
  } else {
    append_offset(out, offset.total_seconds, OffsetStyle::HoursOptionalMinutes);
  }
}

void append_wall_date_time(std::string& out, const cctz::civil_second& wall, char separator) {
  append_year(out, wall.year());
  out += '-';
  append_padded(out, wall.month(), 2, '0');
  out += '-';
  append_padded(out, wall.day(), 2, '0');
  out += separator;
  append_padded(out, wall.hour(), 2, '0');
  out += ':';
  append_padded(out, wall.minute(), 2, '0');
  out += ':';
  append_padded(out, wall.second(), 2, '0');
}

void append_default_format(std::string& out, const ValidDate& date) {
  const cctz::civil_second& wall = date.wall;
  append_wall_date_time(out, wall, ' ');
  // A civil second has no part below the second, so the fraction has to come from the instant.
  append_short_fraction(out, date.instant.nanoseconds);
  out += ' ';
  append_zone_abbreviation(out, date.offset);
}

}  // namespace qel::expression
