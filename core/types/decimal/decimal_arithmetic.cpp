// Add, subtract, multiply, divide and remainder with their scale and rounding rules. Each has a
// fast path for the operands that real rule data has (coefficients of 64 bits, equal or close
// scales) and an exact wide path behind it.

#include <algorithm>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/wide_integer.h"

namespace qel::types {

using detail::coefficient_limit;
using detail::power_of_ten;
using detail::power_of_ten_64;
using detail::u128;
using detail::U192;

namespace {

struct Fitted {
  u128 coefficient;
  std::uint32_t scale;
};

// Removes the fewest fraction digits, at least `min_drop`, that bring an exact wide value below
// 2^96, rounding half to even on everything removed. None when scale 0 is not enough.
std::optional<Fitted> fit_into_coefficient(const U192& exact, std::uint32_t scale,
                                           std::uint32_t min_drop) noexcept {
  std::uint32_t drop = min_drop;
  // Every bit beyond 97 needs at least log10(2) of a digit removed; 77/256 stays below it.
  const unsigned width = exact.bit_width();
  if (width > 97) drop = std::max(drop, (width - 97) * 77 / 256);
  for (;; ++drop) {
    if (drop > scale) return std::nullopt;
    U192 kept = exact;
    bool below_last_digit = false;
    std::uint64_t last_digit = 0;
    if (drop > 0) {
      for (std::uint32_t rest = drop - 1; rest > 0;) {
        const std::uint32_t chunk = std::min<std::uint32_t>(rest, 19);
        if (detail::divide_small(kept, power_of_ten_64[chunk]) != 0) below_last_digit = true;
        rest -= chunk;
      }
      last_digit = detail::divide_small(kept, 10);
    }
    if (!kept.fits_coefficient()) continue;
    u128 coefficient = kept.low128();
    const bool odd = (coefficient & 1) != 0;
    if (last_digit > 5 || (last_digit == 5 && (below_last_digit || odd))) ++coefficient;
    // Rounding up to exactly 2^96 needs one digit more, taken from the exact value again.
    if (coefficient >= coefficient_limit) continue;
    return Fitted{coefficient, scale - drop};
  }
}

std::expected<Decimal, DecimalError> fitted_result(const U192& exact, std::uint32_t scale,
                                                   bool negative, std::uint32_t min_drop) noexcept {
  const auto fitted = fit_into_coefficient(exact, scale, min_drop);
  if (!fitted) return std::unexpected(DecimalError::Overflow);
  const bool sign = negative && fitted->coefficient != 0;
  return *Decimal::from_parts(fitted->coefficient, fitted->scale, sign);
}

}  // namespace

// Scales that differ by more than 18 digits, coefficients of more than 64 bits, or a sum that
// leaves 96 bits: everything aligned in 192 bits.
std::expected<Decimal, DecimalError> Decimal::add_exact(const Decimal& other,
                                                        bool other_negative) const noexcept {
  const u128 a = coefficient();
  const u128 b = other.coefficient();
  if (b == 0) return *this;
  const bool a_negative = is_negative();
  const std::uint32_t a_scale = scale();
  const std::uint32_t b_scale = other.scale();
  const std::uint32_t result_scale = std::max(a_scale, b_scale);

  // Full-width coefficients of close scales still meet within 128 bits.
  u128 aligned_a = a;
  u128 aligned_b = b;
  const bool narrow =
      a_scale < b_scale   ? !__builtin_mul_overflow(a, power_of_ten[b_scale - a_scale], &aligned_a)
      : b_scale < a_scale ? !__builtin_mul_overflow(b, power_of_ten[a_scale - b_scale], &aligned_b)
                          : true;
  if (narrow) {
    u128 magnitude = 0;
    bool negative = a_negative;
    bool exact = true;
    if (a_negative == other_negative) {
      exact = !__builtin_add_overflow(aligned_a, aligned_b, &magnitude);
    } else if (aligned_a >= aligned_b) {
      magnitude = aligned_a - aligned_b;
      negative = a_negative && magnitude != 0;
    } else {
      magnitude = aligned_b - aligned_a;
      negative = other_negative;
    }
    if (exact) {
      if (magnitude < coefficient_limit) return make(magnitude, result_scale, negative);
      return fitted_result(U192::from(magnitude), result_scale, negative, 0);
    }
  }

  const U192 wide_a =
      a_scale < b_scale ? detail::multiply_96(a, power_of_ten[b_scale - a_scale]) : U192::from(a);
  const U192 wide_b =
      b_scale < a_scale ? detail::multiply_96(b, power_of_ten[a_scale - b_scale]) : U192::from(b);
  if (a_negative == other_negative) {
    return fitted_result(detail::add(wide_a, wide_b), result_scale, a_negative, 0);
  }
  const int order = detail::compare(wide_a, wide_b);
  if (order == 0) return make(0, result_scale, false);
  const U192 difference =
      order > 0 ? detail::subtract(wide_a, wide_b) : detail::subtract(wide_b, wide_a);
  return fitted_result(difference, result_scale, order > 0 ? a_negative : other_negative, 0);
}

std::expected<Decimal, DecimalError> Decimal::multiply_exact(const Decimal& other) const noexcept {
  const bool negative = is_negative() != other.is_negative();
  const std::uint32_t product_scale = scale() + other.scale();
  const std::uint32_t min_drop = product_scale > max_scale ? product_scale - max_scale : 0;
  const U192 product = detail::multiply_96(coefficient(), other.coefficient());
  if (min_drop == 0 && product.fits_coefficient()) {
    return make(product.low128(), product_scale, negative);
  }
  return fitted_result(product, product_scale, negative, min_drop);
}

namespace {

// The largest quotient that still fits 96 bits after p more digits: q * 10^p < 2^96.
inline constexpr std::array<u128, 10> extendable_up_to = [] {
  std::array<u128, 10> table{};
  for (std::size_t p = 0; p < table.size(); ++p) table[p] = (coefficient_limit - 1) / power_of_ten[p];
  return table;
}();

// Trailing zeros that an extension may have added, removed by 10^8 while the low 32 bits are
// zero, then once each by 10^4, 100 and 10; this keeps 5 / 2 at 2.50.
void remove_extension_zeros(u128& quotient, std::int32_t& scale) noexcept {
  while ((quotient & 0xFFFF'FFFFu) == 0 && scale >= 8 && quotient % power_of_ten[8] == 0) {
    quotient /= power_of_ten[8];
    scale -= 8;
  }
  struct Step {
    unsigned low_bits_mask;
    std::int32_t digits;
  };
  for (const Step step : {Step{0xF, 4}, Step{0x3, 2}, Step{0x1, 1}}) {
    if ((quotient & step.low_bits_mask) != 0 || scale < step.digits) continue;
    const auto [reduced, left] = detail::divide_128(quotient, power_of_ten[step.digits]);
    if (left != 0) continue;
    quotient = reduced;
    scale -= step.digits;
  }
}

}  // namespace

std::expected<Decimal, DecimalError> Decimal::divide(const Decimal& divisor) const noexcept {
  const u128 b = divisor.coefficient();
  if (b == 0) return std::unexpected(DecimalError::DivisionByZero);
  const u128 a = coefficient();
  if (a == 0) return Decimal();
  const bool negative = is_negative() != divisor.is_negative();
  std::int32_t quotient_scale =
      static_cast<std::int32_t>(scale()) - static_cast<std::int32_t>(divisor.scale());

  auto [quotient, left] = detail::divide_128(a, b);
  const bool extended_for_remainder = left != 0;
  for (;;) {
    if (left == 0) {
      if (quotient_scale >= 0) break;
      // An exact quotient of negative scale only needs the zeros that bring it to scale 0.
      const std::int32_t digits = std::min(9, -quotient_scale);
      if (quotient > extendable_up_to[static_cast<std::size_t>(digits)]) {
        return std::unexpected(DecimalError::Overflow);
      }
      quotient *= power_of_ten[static_cast<std::size_t>(digits)];
      quotient_scale += digits;
      continue;
    }
    std::int32_t digits = std::min(9, static_cast<std::int32_t>(max_scale) - quotient_scale);
    while (digits > 0 && quotient > extendable_up_to[static_cast<std::size_t>(digits)]) --digits;
    u128 extended = 0;
    u128 next_left = 0;
    while (digits > 0) {
      const auto step = detail::divide_128(left * power_of_ten[static_cast<std::size_t>(digits)], b);
      extended = quotient * power_of_ten[static_cast<std::size_t>(digits)] + step.quotient;
      next_left = step.remainder;
      if (extended < coefficient_limit) break;
      --digits;
    }
    if (digits == 0) {
      // No room for another digit: round the last one on what is left over.
      if (quotient_scale < 0) return std::unexpected(DecimalError::Overflow);
      const u128 twice_left = left * 2;
      if (twice_left > b || (twice_left == b && (quotient & 1) != 0)) ++quotient;
      if (quotient == coefficient_limit) {
        if (quotient_scale == 0) return std::unexpected(DecimalError::Overflow);
        quotient = (coefficient_limit + 5) / 10;  // 2^96 / 10, rounded
        --quotient_scale;
      }
      break;
    }
    quotient = extended;
    left = next_left;
    quotient_scale += digits;
  }
  if (extended_for_remainder) remove_extension_zeros(quotient, quotient_scale);
  return make(quotient, static_cast<std::uint32_t>(quotient_scale), negative && quotient != 0);
}

std::expected<Decimal, DecimalError> Decimal::remainder(const Decimal& divisor) const noexcept {
  const u128 b = divisor.coefficient();
  if (b == 0) return std::unexpected(DecimalError::DivisionByZero);
  const u128 a = coefficient();
  if (a == 0) return Decimal();
  const std::uint32_t a_scale = scale();
  const std::uint32_t b_scale = divisor.scale();
  u128 left = 0;
  if (a_scale >= b_scale) {
    // The divisor scaled up; once it leaves 128 bits it exceeds the dividend, which is the
    // remainder then.
    u128 scaled_b = 0;
    if (__builtin_mul_overflow(b, power_of_ten[a_scale - b_scale], &scaled_b)) {
      left = a;
    } else {
      left = detail::divide_128(a, scaled_b).remainder;
    }
  } else {
    // (a · 10^k) mod b, taken nine digits at a time so every step stays within 128 bits.
    left = detail::divide_128(a, b).remainder;
    for (std::uint32_t rest = b_scale - a_scale; rest > 0 && left != 0;) {
      const std::uint32_t chunk = std::min<std::uint32_t>(rest, 9);
      left = detail::divide_128(left * power_of_ten[chunk], b).remainder;
      rest -= chunk;
    }
  }
  return make(left, std::max(a_scale, b_scale), is_negative() && left != 0);
}

}  // namespace qel::types
