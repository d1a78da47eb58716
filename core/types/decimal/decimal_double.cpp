// Conversions between decimals and doubles. A double's binary value has long decimal expansions
// (0.1 is 0.1000000000000000055511151231257827...); the conversion from a double drops that noise so
// script results such as 0.1 + 0.2 arrive as 0.3.

#include <bit>
#include <cmath>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/wide_integer.h"

namespace qel::types {

using detail::coefficient_limit;
using detail::power_of_ten;
using detail::u128;

namespace {

// Coefficients from here on carry more digits than a double can mean.
constexpr u128 double_digits_limit = u128{1} << 52;

// One decimal place dropped, half up on the dropped digit alone.
void drop_place_half_up(u128& coefficient) noexcept {
  const auto digit = static_cast<unsigned>(coefficient % 10);
  coefficient /= 10;
  if (digit >= 5) ++coefficient;
}

// 10^exponent by repeated squaring in double arithmetic.
double power_of_ten_double(std::uint32_t exponent) noexcept {
  double result = 1.0;
  double base = 10.0;
  while (true) {
    if ((exponent & 1) != 0) result *= base;
    exponent >>= 1;
    if (exponent == 0) return result;
    base *= base;
  }
}

}  // namespace

std::optional<Decimal> Decimal::from_double(double value) noexcept {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return Decimal();
  const bool negative = std::signbit(value);
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased_exponent = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction_bits = bits & ((std::uint64_t{1} << 52) - 1);
  // value = mantissa · 2^exponent exactly.
  const std::uint64_t mantissa =
      biased_exponent == 0 ? fraction_bits : fraction_bits | (std::uint64_t{1} << 52);
  const std::int32_t exponent = (biased_exponent == 0 ? 1 : biased_exponent) - 1075;

  u128 coefficient = mantissa;
  std::uint32_t scale = 0;
  if (exponent > 0) {
    if (std::bit_width(mantissa) + static_cast<unsigned>(exponent) > 96) return std::nullopt;
    coefficient <<= exponent;
  } else {
    // Each factor 1/2 becomes ·5/10 while the coefficient is odd and room is left; otherwise the
    // coefficient is halved, dropping its lowest bit when it is odd.
    constexpr u128 multipliable = (coefficient_limit - 1) / 5;
    for (std::int32_t factor = exponent; factor < 0; ++factor) {
      if ((coefficient & 1) != 0 && coefficient <= multipliable) {
        coefficient *= 5;
        ++scale;
      } else {
        coefficient >>= 1;
      }
    }
  }
  while (scale > max_scale && coefficient != 0) {
    drop_place_half_up(coefficient);
    --scale;
  }
  if (coefficient == 0) return Decimal();
  while (coefficient >= double_digits_limit && scale > 0) {
    drop_place_half_up(coefficient);
    --scale;
  }
  while (scale > 0 && coefficient % 10 == 0) {
    coefficient /= 10;
    --scale;
  }
  return make(coefficient, scale, negative);
}

double Decimal::to_double() const noexcept {
  const u128 value = coefficient();
  const std::uint32_t places = scale();
  double result = 0;
  if (places == 0) {
    result = static_cast<double>(value);
  } else {
    const u128 unit = power_of_ten[places];
    const u128 integer = value / unit;
    const u128 fraction = value - integer * unit;
    const double part = static_cast<double>(fraction) / static_cast<double>(unit);
    if (part == 0) {
      result = static_cast<double>(integer);
    } else {
      const double scale_factor = power_of_ten_double(places);
      result = std::round((static_cast<double>(integer) + part) * scale_factor) / scale_factor;
    }
  }
  return is_negative() ? -result : result;
}

}  // namespace qel::types
