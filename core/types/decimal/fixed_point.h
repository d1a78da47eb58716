/*
 * Does unsigned fixed-point arithmetic on eight 64-bit limbs, and adds signs in a separate type
 * that holds a magnitude and a flag. Values start from integers or constants, are scaled and
 * combined limb by limb with 128-bit intermediates, and are read back as an integer part and a
 * fraction. Nothing reports overflow: bits above the top limb are lost, so callers must keep
 * values in range. Unsigned subtraction needs the larger operand first, and the signed operators
 * arrange that by comparing magnitudes.
 */
#pragma once

// Binary fixed point with 256 fraction bits (about 77 decimal digits) and 256 integer bits: the
// working precision of ln and exp, far beyond the 28 digits a decimal keeps, so the one rounding at
// the end decides the result. Every operation truncates; the error stays near 2^-250.

#include <array>
#include <compare>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/types/decimal/wide_integer.h"

namespace qel::types::detail {

// Limb i has weight 2^(64 * (i - 4)), so limb 4 counts ones and limb 3 counts steps of 2^-64.
class Fixed {
 public:
  static constexpr std::size_t fraction_limbs = 4;
  static constexpr std::size_t limb_count = 8;

  constexpr Fixed() noexcept = default;
  static constexpr Fixed from_integer(u128 value) noexcept {
    Fixed result;
    result.limbs_[fraction_limbs] = low64(value);
    result.limbs_[fraction_limbs + 1] = high64(value);
    return result;
  }
  static constexpr Fixed one() noexcept { return from_integer(1); }
  static constexpr Fixed half() noexcept {
    Fixed result;
    // The top bit of the highest fraction limb has weight 2^-1.
    result.limbs_[fraction_limbs - 1] = std::uint64_t{1} << 63;
    return result;
  }

  constexpr bool is_zero() const noexcept {
    for (const std::uint64_t limb : limbs_) {
      if (limb != 0) return false;
    }
    return true;
  }
  // The integer part, when it fits 128 bits.
  constexpr bool integer_fits_128() const noexcept { return limbs_[6] == 0 && limbs_[7] == 0; }
  // Limbs 6 and 7 are ignored, so the result is the whole integer part only when integer_fits_128
  // is true.
  constexpr u128 integer_part() const noexcept {
    return (u128{limbs_[fraction_limbs + 1]} << 64) | limbs_[fraction_limbs];
  }
  constexpr Fixed fraction() const noexcept {
    Fixed result;
    for (std::size_t i = 0; i < fraction_limbs; ++i) result.limbs_[i] = limbs_[i];
    return result;
  }
  // Only for estimates: the value of an integer part below 2^64 with 64 fraction bits.
  double approximate() const noexcept {
    // Reads just the limbs on either side of the binary point; a larger integer part would be lost
    // silently.
    return static_cast<double>(limbs_[fraction_limbs]) +
           std::ldexp(static_cast<double>(limbs_[fraction_limbs - 1]), -64);
  }

  friend constexpr std::strong_ordering operator<=>(const Fixed& a, const Fixed& b) noexcept {
    // The highest differing limb decides the order. The decrement inside the condition lets the
    // unsigned index reach 0 without wrapping.
    for (std::size_t i = limb_count; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }
  friend constexpr bool operator==(const Fixed&, const Fixed&) noexcept = default;

  constexpr Fixed& operator+=(const Fixed& other) noexcept {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limb_count; ++i) {
      const u128 sum = u128{limbs_[i]} + other.limbs_[i] + carry;
      limbs_[i] = low64(sum);
      carry = high64(sum);
    }
    return *this;
  }
  // Requires *this >= other.
  constexpr Fixed& operator-=(const Fixed& other) noexcept {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limb_count; ++i) {
      // The sum needs 128 bits: an all-ones limb plus a borrow is 2^64, which would wrap to 0 in
      // 64 bits and lose the next borrow.
      const u128 needed = u128{other.limbs_[i]} + borrow;
      borrow = u128{limbs_[i]} < needed ? 1 : 0;
      limbs_[i] = static_cast<std::uint64_t>(limbs_[i] - needed);
    }
    return *this;
  }
  friend constexpr Fixed operator+(Fixed a, const Fixed& b) noexcept { return a += b; }
  friend constexpr Fixed operator-(Fixed a, const Fixed& b) noexcept { return a -= b; }

  constexpr Fixed shifted_right(unsigned bits) const noexcept {
    Fixed result;
    const std::size_t limb_shift = bits / 64;
    const unsigned bit_shift = bits % 64;
    for (std::size_t i = 0; i + limb_shift < limb_count; ++i) {
      std::uint64_t limb = limbs_[i + limb_shift] >> bit_shift;
      // With a bit shift of 0 the neighbour would be shifted by 64, which is undefined for a
      // 64-bit value. A shift of 70 moves one limb and 6 bits.
      if (bit_shift != 0 && i + limb_shift + 1 < limb_count) {
        limb |= limbs_[i + limb_shift + 1] << (64 - bit_shift);
      }
      result.limbs_[i] = limb;
    }
    return result;
  }
  constexpr Fixed shifted_left(unsigned bits) const noexcept {
    Fixed result;
    const std::size_t limb_shift = bits / 64;
    const unsigned bit_shift = bits % 64;
    // Limbs below limb_shift keep their initial zeros, and bits pushed past the top limb are
    // dropped.
    for (std::size_t i = limb_count; i-- > limb_shift;) {
      std::uint64_t limb = limbs_[i - limb_shift] << bit_shift;
      if (bit_shift != 0 && i - limb_shift > 0) limb |= limbs_[i - limb_shift - 1] >> (64 - bit_shift);
      result.limbs_[i] = limb;
    }
    return result;
  }

  // Callers keep the results within the 256 integer bits.
  constexpr Fixed times(std::uint64_t factor) const noexcept {
    Fixed result;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < limb_count; ++i) {
      // The largest product plus the largest carry is still below 2^128.
      const u128 product = u128{limbs_[i]} * factor + carry;
      result.limbs_[i] = low64(product);
      carry = high64(product);
    }
    return result;
  }
  constexpr Fixed divided(std::uint64_t divisor) const noexcept {
    Fixed result;
    u128 remainder = 0;
    // Long division from the top limb. The remainder stays below the divisor, so each quotient
    // fits one limb; the divisor must not be 0.
    for (std::size_t i = limb_count; i-- > 0;) {
      const u128 current = (remainder << 64) | limbs_[i];
      result.limbs_[i] = low64(current / divisor);
      remainder = current % divisor;
    }
    return result;
  }
  // 10^19 is the largest power of ten that fits 64 bits, so an exponent of 28 divides by 10^19 and
  // then by 10^9. Truncating at each step gives the same result as one division.
  constexpr Fixed divided_by_power_of_ten(std::uint32_t exponent) const noexcept {
    Fixed result = *this;
    while (exponent > 0) {
      const std::uint32_t chunk = exponent < 19 ? exponent : 19;
      result = result.divided(power_of_ten_64[chunk]);
      exponent -= chunk;
    }
    return result;
  }
  constexpr Fixed times_power_of_ten(std::uint32_t exponent) const noexcept {
    Fixed result = *this;
    while (exponent > 0) {
      const std::uint32_t chunk = exponent < 19 ? exponent : 19;
      result = result.times(power_of_ten_64[chunk]);
      exponent -= chunk;
    }
    return result;
  }

  // Schoolbook multiplication into 16 limbs. The full product has eight fraction limbs, so taking
  // limbs 4 to 11 restores four and truncates the rest. Half times half puts 2^62 in wide limb 7,
  // which becomes limb 3 and means one quarter.
  friend constexpr Fixed operator*(const Fixed& a, const Fixed& b) noexcept {
    std::array<std::uint64_t, 2 * limb_count> wide{};
    for (std::size_t i = 0; i < limb_count; ++i) {
      if (a.limbs_[i] == 0) continue;
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < limb_count; ++j) {
        // A full product plus two full limbs is exactly 2^128 - 1, so this sum cannot overflow.
        const u128 current = u128{a.limbs_[i]} * b.limbs_[j] + wide[i + j] + carry;
        wide[i + j] = low64(current);
        carry = high64(current);
      }
      // No earlier row has reached this limb, so the carry can be assigned instead of added.
      wide[i + limb_count] = carry;
    }
    Fixed result;
    for (std::size_t i = 0; i < limb_count; ++i) result.limbs_[i] = wide[i + fraction_limbs];
    return result;
  }

 private:
  std::array<std::uint64_t, limb_count> limbs_{};  // little-endian; limbs 0–3 are the fraction
};

struct SignedFixed {
  Fixed magnitude;
  bool negative = false;
};

// Opposite signs subtract the smaller magnitude from the larger, as the unsigned subtraction
// requires, and take the sign of the larger.
constexpr SignedFixed operator+(const SignedFixed& a, const SignedFixed& b) noexcept {
  if (a.negative == b.negative) return {a.magnitude + b.magnitude, a.negative};
  if (a.magnitude >= b.magnitude) {
    const Fixed difference = a.magnitude - b.magnitude;
    // Equal magnitudes cancel to a zero without a sign.
    return {difference, a.negative && !difference.is_zero()};
  }
  return {b.magnitude - a.magnitude, b.negative};
}
constexpr SignedFixed operator-(const SignedFixed& a, const SignedFixed& b) noexcept {
  // 3 - 5 becomes 3 + (-5), which gives magnitude 2 with the negative flag set.
  return a + SignedFixed{b.magnitude, !b.negative};
}

}  // namespace qel::types::detail
