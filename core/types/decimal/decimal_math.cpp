// Natural logarithm, exponential and powers, computed in 256-bit binary fixed point and rounded
// once into a decimal.
//
// Both functions walk a table of ln(1 + 2^-j): a value is brought to within 2^-62 of its target
// by factors (1 + 2^-j), each only a shift and an add, and a few series terms finish the rest.

#include <cmath>
#include <limits>
#include <numbers>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/fixed_point.h"
#include "core/types/decimal/wide_integer.h"
#include "core/types/support/expected.h"

namespace qel::types {

using detail::coefficient_limit;
using detail::Fixed;
using detail::power_of_ten;
using detail::SignedFixed;
using detail::u128;

namespace {

constexpr std::size_t last_step = 62;  // 2^(j+1) + 1 below must fit 64 bits

// atanh(1/n) = Σ 1 / ((2k+1) · n^(2k+1)).
constexpr Fixed atanh_of_reciprocal(std::uint64_t n) noexcept {
  Fixed power = Fixed::one().divided(n);
  Fixed sum = power;
  for (std::uint64_t k = 1;; ++k) {
    power = power.divided(n).divided(n);
    if (power.is_zero()) return sum;
    sum += power.divided(2 * k + 1);
  }
}

// ln(1 + 2^-j) = 2 · atanh(1 / (2^(j+1) + 1)); entry 0 is ln 2.
constexpr std::array<Fixed, last_step + 1> ln_step = [] {
  std::array<Fixed, last_step + 1> table{};
  for (std::size_t j = 0; j <= last_step; ++j) {
    table[j] = atanh_of_reciprocal((std::uint64_t{1} << (j + 1)) + 1).times(2);
  }
  return table;
}();

constexpr const Fixed& ln_2 = ln_step[0];
constexpr Fixed ln_10 = ln_step[0].times(3) + ln_step[2];  // 10 = 2^3 · 1.25

// e^x stays below 2^96 up to x ≈ 66.54 and rounds to zero at 28 places below x ≈ −65.2; beyond
// these bounds the fixed point is not needed.
constexpr u128 exponent_bound = 67;

// ln m for 1 <= m < 2: m is multiplied up towards 2 by factors (1 + 2^-j), so that
// ln m = ln 2 − Σ ln(1 + 2^-j) + ln(1 − ε) with ε below 2^-62.
SignedFixed ln_of_mantissa(Fixed m) noexcept {
  const Fixed two = Fixed::from_integer(2);
  Fixed consumed;
  for (std::size_t j = 1; j <= last_step; ++j) {
    for (;;) {
      const Fixed next = m + m.shifted_right(static_cast<unsigned>(j));
      if (next > two) break;
      m = next;
      consumed += ln_step[j];
    }
  }
  const Fixed epsilon = (two - m).shifted_right(1);
  // −ln(1 − ε) = ε + ε²/2 + ε³/3 + ...; ε^6 is below 2^-256.
  Fixed power = epsilon;
  Fixed series = epsilon;
  for (std::uint64_t k = 2; k <= 5; ++k) {
    power = power * epsilon;
    series += power.divided(k);
  }
  return SignedFixed{ln_2} - SignedFixed{consumed + series};
}

// ln(coefficient / 10^scale) for a coefficient above zero.
SignedFixed ln_of(u128 coefficient, std::uint32_t scale) noexcept {
  const unsigned exponent = detail::bit_width_128(coefficient) - 1;
  const Fixed mantissa = Fixed::from_integer(coefficient).shifted_right(exponent);
  return ln_of_mantissa(mantissa) + SignedFixed{ln_2.times(exponent)} -
         SignedFixed{ln_10.times(scale)};
}

// e^x for |x| below exponent_bound: x = k · ln 2 + r with 0 <= r < ln 2, and r is used up by the
// factors (1 + 2^-j) until less than 2^-62 of it is left for a short series.
Fixed exp_of(const SignedFixed& x) noexcept {
  const double estimate = (x.negative ? -1.0 : 1.0) * x.magnitude.approximate();
  auto halvings = static_cast<std::int32_t>(std::floor(estimate / std::numbers::ln2));
  const auto multiple_of_ln_2 = [](std::int32_t k) {
    return SignedFixed{ln_2.times(static_cast<std::uint64_t>(k < 0 ? -k : k)), k < 0};
  };
  SignedFixed rest = x - multiple_of_ln_2(halvings);
  while (rest.negative) {
    rest = rest + SignedFixed{ln_2};
    --halvings;
  }
  while (rest.magnitude >= ln_2) {
    rest = rest - SignedFixed{ln_2};
    ++halvings;
  }
  Fixed left = rest.magnitude;
  Fixed result = Fixed::one();
  for (std::size_t j = 1; j <= last_step; ++j) {
    while (left >= ln_step[j]) {
      left -= ln_step[j];
      result += result.shifted_right(static_cast<unsigned>(j));
    }
  }
  // e^left = 1 + left + left²/2 + left³/6 + left⁴/24; left^5 is below 2^-256.
  Fixed term = left;
  Fixed series = Fixed::one() + left;
  for (std::uint64_t k = 2; k <= 4; ++k) {
    term = (term * left).divided(k);
    series += term;
  }
  result = result * series;
  return halvings >= 0 ? result.shifted_left(static_cast<unsigned>(halvings))
                       : result.shifted_right(static_cast<unsigned>(-halvings));
}

// The nearest decimal with the most fraction digits that fit (half to even), trailing zeros
// removed; overflow when even scale 0 does not fit.
std::expected<Decimal, DecimalError> to_decimal(const Fixed& value, bool negative) noexcept {
  if (!value.integer_fits_128() || value.integer_part() >= coefficient_limit) {
    return std::unexpected(DecimalError::Overflow);
  }
  for (std::uint32_t scale = Decimal::max_scale + 1; scale-- > 0;) {
    const Fixed scaled = value.times_power_of_ten(scale);
    if (!scaled.integer_fits_128() || scaled.integer_part() >= coefficient_limit) continue;
    u128 coefficient = scaled.integer_part();
    const auto fraction_order = scaled.fraction() <=> Fixed::half();
    if (fraction_order > 0 || (fraction_order == 0 && (coefficient & 1) != 0)) ++coefficient;
    if (coefficient >= coefficient_limit) continue;
    return Decimal::from_parts(coefficient, scale, negative && coefficient != 0)->normalized();
  }
  return std::unexpected(DecimalError::Overflow);
}

Fixed fixed_magnitude(const Decimal& value) noexcept {
  return Fixed::from_integer(value.coefficient()).divided_by_power_of_ten(value.scale());
}

// e^x for an x known in fixed point, with the bounds of exp.
std::expected<Decimal, DecimalError> bounded_exp(const SignedFixed& x, bool negative_result) noexcept {
  if (!x.magnitude.integer_fits_128() || x.magnitude.integer_part() >= exponent_bound) {
    if (x.negative) return Decimal();
    return std::unexpected(DecimalError::Overflow);
  }
  return to_decimal(exp_of(x), negative_result);
}

std::expected<Decimal, DecimalError> power_by_squaring(Decimal base, std::uint32_t exponent) noexcept {
  Decimal result = Decimal::from_int64(1);
  for (;;) {
    if ((exponent & 1) != 0) {
      QEL_ASSIGN_OR_RETURN(const auto product, result.multiply(base));
      result = product;
    }
    exponent >>= 1;
    if (exponent == 0) return result;
    QEL_ASSIGN_OR_RETURN(const auto square, base.multiply(base));
    base = square;
  }
}

}  // namespace

std::expected<Decimal, DecimalError> Decimal::ln() const noexcept {
  if (is_zero() || is_negative()) return std::unexpected(DecimalError::OutOfDomain);
  const SignedFixed result = ln_of(coefficient(), scale());
  return to_decimal(result.magnitude, result.negative);
}

std::expected<Decimal, DecimalError> Decimal::exp() const noexcept {
  if (is_zero()) return from_int64(1);
  return bounded_exp(SignedFixed{fixed_magnitude(*this), is_negative()}, false);
}

std::expected<Decimal, DecimalError> Decimal::pow(const Decimal& exponent) const noexcept {
  const Decimal one = from_int64(1);
  if (exponent.is_zero()) return one;
  if (is_zero()) return Decimal();
  if (*this == one) return one;
  if (exponent == one) return *this;
  const Decimal trimmed = exponent.normalized();
  if (trimmed.scale() == 0) {
    const u128 magnitude = trimmed.coefficient();
    if (magnitude > std::numeric_limits<std::uint32_t>::max()) {
      return std::unexpected(DecimalError::Overflow);
    }
    const auto power = power_by_squaring(*this, static_cast<std::uint32_t>(magnitude));
    if (!power || !trimmed.is_negative()) return power;
    return one.divide(*power);
  }
  const SignedFixed log = ln_of(coefficient(), scale());
  const Fixed product = (log.magnitude * Fixed::from_integer(exponent.coefficient()))
                            .divided_by_power_of_ten(exponent.scale());
  const bool product_negative = !product.is_zero() && log.negative != exponent.is_negative();
  return bounded_exp(SignedFixed{product, product_negative}, is_negative());
}

}  // namespace qel::types
