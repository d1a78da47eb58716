/*
 * Compares decimals by value and strips trailing fraction zeros. Ordering settles a pair of zeros
 * first, then differing signs, and only then brings the coefficients to a common scale; equality
 * tries the stored fields before it falls back on that ordering. No step rounds, so the results
 * are exact.
 */
#include "core/types/decimal/decimal.h"

#include "core/types/decimal/wide_integer.h"

namespace qel::types {

using detail::power_of_ten;
using detail::u128;

std::string_view decimal_error_text(DecimalError error) noexcept {
  switch (error) {
    case DecimalError::Overflow:
      return "overflow";
    case DecimalError::DivisionByZero:
      return "division by zero";
    case DecimalError::OutOfDomain:
      return "out of domain";
  }
  // Reached only by a value that is no enumerator.
  return "overflow";
}

bool Decimal::is_integer() const noexcept {
  const std::uint32_t places = scale();
  // 1.00 is 100 at scale 2, and 100 % 100 leaves 0; 1.05 leaves 5.
  return places == 0 || coefficient() % power_of_ten[places] == 0;
}

Decimal Decimal::normalized() const noexcept {
  u128 value = coefficient();
  std::uint32_t places = scale();
  // Zero divides by ten at any scale, so it goes straight to scale 0.
  if (value == 0) return make(0, 0, is_negative());
  while (places > 0 && value % 10 == 0) {
    value /= 10;
    --places;
  }
  return make(value, places, is_negative());
}

namespace {

// Magnitudes compared by value: the coefficient of the smaller scale is brought up to the larger
// one. A product that leaves 128 bits is larger than any coefficient.
std::strong_ordering compare_magnitudes(u128 a, std::uint32_t a_scale, u128 b,
                                        std::uint32_t b_scale) noexcept {
  // For 1.5 against 1.25, 15 becomes 150 and is compared with 125.
  if (a_scale < b_scale) {
    u128 scaled = 0;
    if (__builtin_mul_overflow(a, power_of_ten[b_scale - a_scale], &scaled)) {
      return std::strong_ordering::greater;
    }
    return scaled <=> b;
  }
  if (b_scale < a_scale) {
    u128 scaled = 0;
    if (__builtin_mul_overflow(b, power_of_ten[a_scale - b_scale], &scaled)) {
      return std::strong_ordering::less;
    }
    return a <=> scaled;
  }
  return a <=> b;
}

}  // namespace

std::strong_ordering operator<=>(const Decimal& left, const Decimal& right) noexcept {
  const bool left_zero = left.is_zero();
  const bool right_zero = right.is_zero();
  if (left_zero && right_zero) return std::strong_ordering::equal;
  // A negative zero counts as unsigned here, so -0 lies above -1 and below 1.
  const bool left_negative = !left_zero && left.is_negative();
  const bool right_negative = !right_zero && right.is_negative();
  if (left_negative != right_negative) {
    return left_negative ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  const auto magnitude =
      compare_magnitudes(left.coefficient(), left.scale(), right.coefficient(), right.scale());
  // Among negatives the larger magnitude is the smaller number: for -2 and -1, greater turns into
  // less.
  return left_negative ? 0 <=> magnitude : magnitude;
}

bool operator==(const Decimal& left, const Decimal& right) noexcept {
  if (left.flags_ == right.flags_ && left.low_ == right.low_ && left.mid_ == right.mid_ &&
      left.high_ == right.high_) {
    return true;
  }
  return (left <=> right) == 0;
}

}  // namespace qel::types
