#include "core/engine/schema/number_reading.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace qel::engine::schema {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Large enough that no exponent within it changes any answer drawn from the parts, small enough
// that adding a digit count to it cannot overflow.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 40;

}  // namespace

bool read_decimal_parts(std::string_view text, DecimalParts& parts) {
  parts = DecimalParts{};
  const char* p = text.data();
  const char* const last = p + text.size();
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  const char* start = p;
  while (p != last && is_digit(*p)) ++p;
  const std::string_view integral_digits(start, static_cast<std::size_t>(p - start));
  std::string_view fraction_digits;
  if (p != last && *p == '.') {
    start = ++p;
    while (p != last && is_digit(*p)) ++p;
    fraction_digits = std::string_view(start, static_cast<std::size_t>(p - start));
  }
  std::int64_t exponent = 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool exponent_negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) ++p;
    for (; p != last && is_digit(*p); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), exponent_cap);
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (p != last || integral_digits.empty()) return false;

  std::string digits;
  digits.reserve(integral_digits.size() + fraction_digits.size());
  digits.append(integral_digits).append(fraction_digits);
  exponent -= static_cast<std::int64_t>(fraction_digits.size());
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return true;  // zero, whatever its sign
  const std::size_t trail = digits.find_last_not_of('0');
  parts.negative = negative;
  parts.exponent = exponent + static_cast<std::int64_t>(digits.size() - 1 - trail);
  parts.digits = digits.substr(lead, trail + 1 - lead);
  return true;
}

NumberReading read_number(std::string_view text) noexcept {
  NumberReading reading;
  const std::from_chars_result parsed =
      std::from_chars(text.data(), text.data() + text.size(), reading.nearest);
  DecimalParts parts;
  if (!read_decimal_parts(text, parts)) {
    // Not JSON number text; take it as the fraction it may be, never as an integer.
    if (parsed.ec != std::errc{}) reading.nearest = std::numeric_limits<double>::quiet_NaN();
    return reading;
  }
  if (parts.is_zero()) {
    reading.whole = true;
    reading.fits_int64 = true;
    reading.nearest = text.starts_with('-') ? -0.0 : 0.0;
    return reading;
  }
  const auto significant = static_cast<std::int64_t>(parts.digits.size());
  if (parsed.ec == std::errc::result_out_of_range) {
    const bool huge = parts.exponent + significant > 0;
    reading.nearest = huge ? std::numeric_limits<double>::infinity() : 0.0;
    if (parts.negative) reading.nearest = -reading.nearest;
  }
  reading.whole = parts.exponent >= 0;
  if (!reading.whole || significant + parts.exponent > 19) return reading;
  unsigned __int128 magnitude = 0;
  for (const char c : parts.digits) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  for (std::int64_t i = 0; i < parts.exponent; ++i) magnitude *= 10;
  const unsigned __int128 int64_max = std::numeric_limits<std::int64_t>::max();
  if (magnitude <= int64_max) {
    reading.fits_int64 = true;
    reading.integer = parts.negative ? -static_cast<std::int64_t>(magnitude)
                                     : static_cast<std::int64_t>(magnitude);
  } else if (parts.negative && magnitude == int64_max + 1) {
    reading.fits_int64 = true;
    reading.integer = std::numeric_limits<std::int64_t>::min();
  }
  return reading;
}

}  // namespace qel::engine::schema
