// Rounding to places, truncation and the conversions to 64-bit integers.

#include <limits>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/wide_integer.h"

namespace qel::types {

using detail::coefficient_limit;
using detail::power_of_ten;
using detail::u128;

namespace {

// dropped is the remainder below the last kept digit, and half is half of one kept unit, which is
// exact because the unit is at least ten. True moves the magnitude away from zero, so Floor asks
// for it on negatives and Ceiling on the rest.
bool rounds_up(RoundingMode mode, u128 dropped, u128 half, bool kept_odd, bool negative) noexcept {
  switch (mode) {
    case RoundingMode::HalfEven:
      return dropped > half || (dropped == half && kept_odd);
    case RoundingMode::HalfAwayFromZero:
      return dropped >= half;
    case RoundingMode::TowardZero:
      return false;
    case RoundingMode::Floor:
      return negative && dropped != 0;
    case RoundingMode::Ceiling:
      return !negative && dropped != 0;
  }
  return false;
}

bool is_half_mode(RoundingMode mode) noexcept {
  return mode == RoundingMode::HalfEven || mode == RoundingMode::HalfAwayFromZero;
}

}  // namespace

// For -2.5 to 0 places, coefficient 25 and unit 10 give kept 2 and dropped 5: HalfEven gives -2,
// HalfAwayFromZero -3.
Decimal Decimal::rounded(std::uint32_t places, RoundingMode mode) const noexcept {
  const std::uint32_t current = scale();
  if (places >= current) return *this;
  const u128 value = coefficient();
  const u128 unit = power_of_ten[current - places];
  auto [kept, dropped] = detail::divide_128(value, unit);
  const bool negative = is_negative();
  // The increment cannot reach the coefficient limit, as kept is at most a tenth of the old
  // coefficient.
  if (rounds_up(mode, dropped, unit / 2, (kept & 1) != 0, negative)) ++kept;
  // Half modes clear the sign of a zero result; directed modes keep it, so -0.5 under Ceiling
  // becomes -0.
  const bool sign = negative && (kept != 0 || !is_half_mode(mode));
  return make(kept, places, sign);
}

Decimal Decimal::truncated(std::uint32_t places) const noexcept {
  const std::uint32_t current = scale();
  if (places == current) return *this;
  if (is_zero()) return make(0, std::min(places, max_scale), is_negative());
  if (places < current) return rounded(places, RoundingMode::TowardZero);
  u128 value = coefficient();
  std::uint32_t reached = current;
  // The coefficient is below 2^96, so the trial product fits 128 bits.
  while (reached < places && reached < max_scale && value * 10 < coefficient_limit) {
    value *= 10;
    ++reached;
  }
  return make(value, reached, is_negative());
}

std::optional<std::int64_t> Decimal::to_int64() const noexcept {
  const u128 integer = coefficient() / power_of_ten[scale()];
  constexpr u128 largest = std::numeric_limits<std::int64_t>::max();
  if (is_negative()) {
    // The negative range reaches one further than the positive one, to -2^63.
    if (integer > largest + 1) return std::nullopt;
    // Negating in unsigned arithmetic keeps INT64_MIN defined.
    return static_cast<std::int64_t>(~static_cast<std::uint64_t>(integer) + 1);
  }
  if (integer > largest) return std::nullopt;
  return static_cast<std::int64_t>(integer);
}

std::optional<std::uint64_t> Decimal::to_uint64() const noexcept {
  // The sign alone decides, so -0.5 is refused although its integer part is 0.
  if (is_negative()) return std::nullopt;
  const u128 integer = coefficient() / power_of_ten[scale()];
  if ((integer >> 64) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(integer);
}

}  // namespace qel::types
