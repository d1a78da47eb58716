#include "core/engine/schema/multiple_of.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qel::engine::schema {

namespace {

// Digits of a divisor that its value holds in 64 bits with room to spare.
constexpr std::size_t exact_divisor_digits = 19;

// Past this many factors of ten, multiplying further changes no remainder modulo a divisor
// below 2^64: a power of ten shares with it at most 2^63 and 5^27.
constexpr std::int64_t power_of_ten_saturation = 64;

}  // namespace

std::optional<bool> is_exact_multiple(const DecimalParts& value, const DecimalParts& divisor) {
  if (value.is_zero()) return true;
  if (divisor.is_zero() || divisor.digits.size() > exact_divisor_digits) return std::nullopt;
  // value / divisor = (a / b) × 10^k with a and b the digit strings, neither ending in zero.
  // With k < 0 the quotient is whole only if 10 divides a, which it does not.
  const std::int64_t k = value.exponent - divisor.exponent;
  if (k < 0) return false;
  std::uint64_t b = 0;
  for (const char c : divisor.digits) b = b * 10 + static_cast<std::uint64_t>(c - '0');
  unsigned __int128 remainder = 0;
  for (const char c : value.digits)
    remainder = (remainder * 10 + static_cast<unsigned>(c - '0')) % b;
  for (std::int64_t i = 0; i < std::min(k, power_of_ten_saturation) && remainder != 0; ++i) {
    remainder = remainder * 10 % b;
  }
  return remainder == 0;
}

bool is_nearly_multiple(double value, double divisor) noexcept {
  if (value == 0) return true;
  if (divisor == 0) return false;
  return std::fabs(std::remainder(value, divisor)) <= std::numeric_limits<double>::epsilon();
}

}  // namespace qel::engine::schema
