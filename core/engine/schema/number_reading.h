#pragma once

// What the schema checks need to know of a JSON number's exact text.

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::engine::schema {

// The exact value of a number text: ±digits × 10^exponent. The digits are free of leading and
// trailing zeros, so equal values have equal parts however they are spelt (1, 1.0, 10e-1);
// zero has no digits and is never negative. An exponent beyond ±2^40 is held at that bound.
struct DecimalParts {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;

  bool is_zero() const noexcept { return digits.empty(); }
  friend bool operator==(const DecimalParts&, const DecimalParts&) = default;
};

// False for a text outside the JSON number grammar.
bool read_decimal_parts(std::string_view text, DecimalParts& parts);

// What valijson needs to know of a number text.
struct NumberReading {
  bool whole = false;        // no fractional part, whatever the spelling
  bool fits_int64 = false;   // whole and within int64
  std::int64_t integer = 0;  // the value when it fits
  double nearest = 0;        // the nearest double (±infinity beyond its range)
};
NumberReading read_number(std::string_view text) noexcept;

}  // namespace qel::engine::schema
