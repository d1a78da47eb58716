#pragma once

// Integer helpers of the decimal arithmetic: powers of ten and a 192-bit integer, wide enough for
// the product of two 96-bit coefficients and for a coefficient scaled by 10^28.

#include <array>
#include <bit>
#include <cstdint>

namespace qel::types::detail {

using u128 = unsigned __int128;

inline constexpr u128 coefficient_limit = u128{1} << 96;

constexpr std::uint64_t low64(u128 value) noexcept { return static_cast<std::uint64_t>(value); }
constexpr std::uint64_t high64(u128 value) noexcept { return static_cast<std::uint64_t>(value >> 64); }

// 10^0 to 10^38, every power of ten below 2^128.
inline constexpr std::array<u128, 39> power_of_ten = [] {
  std::array<u128, 39> table{};
  u128 value = 1;
  for (auto& entry : table) {
    entry = value;
    value *= 10;
  }
  return table;
}();

// 10^0 to 10^19, every power of ten below 2^64.
inline constexpr std::array<std::uint64_t, 20> power_of_ten_64 = [] {
  std::array<std::uint64_t, 20> table{};
  std::uint64_t value = 1;
  for (auto& entry : table) {
    entry = value;
    value *= 10;
  }
  return table;
}();

constexpr unsigned bit_width_128(u128 value) noexcept {
  const std::uint64_t high = high64(value);
  return high != 0 ? 64 + static_cast<unsigned>(std::bit_width(high))
                   : static_cast<unsigned>(std::bit_width(low64(value)));
}

// Quotient and remainder, with the hardware's 64-bit division when both operands allow it: the
// library routine for 128-bit division is several times slower.
struct DivMod {
  u128 quotient;
  u128 remainder;
};
constexpr DivMod divide_128(u128 dividend, u128 divisor) noexcept {
  if ((dividend >> 64) == 0) {
    if ((divisor >> 64) != 0) return {0, dividend};
    const std::uint64_t n = low64(dividend);
    const std::uint64_t d = low64(divisor);
    return {n / d, n % d};
  }
  const u128 quotient = dividend / divisor;
  return {quotient, dividend - quotient * divisor};
}

struct U192 {
  std::uint64_t w0 = 0;
  std::uint64_t w1 = 0;
  std::uint64_t w2 = 0;

  static constexpr U192 from(u128 value) noexcept { return {low64(value), high64(value), 0}; }
  constexpr bool fits_128() const noexcept { return w2 == 0; }
  constexpr bool fits_coefficient() const noexcept { return w2 == 0 && (w1 >> 32) == 0; }
  constexpr u128 low128() const noexcept { return (u128{w1} << 64) | w0; }
  constexpr bool is_zero() const noexcept { return (w0 | w1 | w2) == 0; }
  constexpr unsigned bit_width() const noexcept {
    if (w2 != 0) return 128 + static_cast<unsigned>(std::bit_width(w2));
    return bit_width_128(low128());
  }
  friend constexpr bool operator==(const U192&, const U192&) noexcept = default;
};

// a, b < 2^96, so the product stays below 2^192.
constexpr U192 multiply_96(u128 a, u128 b) noexcept {
  const std::uint64_t a0 = low64(a), a1 = high64(a);
  const std::uint64_t b0 = low64(b), b1 = high64(b);
  const u128 p00 = u128{a0} * b0;
  const u128 p01 = u128{a0} * b1;
  const u128 p10 = u128{a1} * b0;
  const u128 p11 = u128{a1} * b1;
  const u128 middle = u128{high64(p00)} + low64(p01) + low64(p10);
  U192 result;
  result.w0 = low64(p00);
  result.w1 = low64(middle);
  result.w2 = low64(high64(middle) + high64(p01) + high64(p10) + p11);
  return result;
}

constexpr U192 add(const U192& a, const U192& b) noexcept {
  U192 sum;
  const u128 low = u128{a.w0} + b.w0;
  const u128 mid = u128{a.w1} + b.w1 + high64(low);
  sum.w0 = low64(low);
  sum.w1 = low64(mid);
  sum.w2 = a.w2 + b.w2 + high64(mid);
  return sum;
}

// Requires a >= b.
constexpr U192 subtract(const U192& a, const U192& b) noexcept {
  U192 difference;
  const std::uint64_t borrow0 = a.w0 < b.w0 ? 1 : 0;
  difference.w0 = a.w0 - b.w0;
  const u128 needed = u128{b.w1} + borrow0;
  const std::uint64_t borrow1 = u128{a.w1} < needed ? 1 : 0;
  difference.w1 = static_cast<std::uint64_t>(a.w1 - needed);
  difference.w2 = a.w2 - b.w2 - borrow1;
  return difference;
}

constexpr int compare(const U192& a, const U192& b) noexcept {
  if (a.w2 != b.w2) return a.w2 < b.w2 ? -1 : 1;
  if (a.w1 != b.w1) return a.w1 < b.w1 ? -1 : 1;
  if (a.w0 != b.w0) return a.w0 < b.w0 ? -1 : 1;
  return 0;
}

// Divides in place and returns the remainder.
constexpr std::uint64_t divide_small(U192& value, std::uint64_t divisor) noexcept {
  u128 remainder = 0;
  if (value.w2 != 0) {
    remainder = value.w2 % divisor;
    value.w2 /= divisor;
  }
  if (remainder != 0 || value.w1 >= divisor) {
    const u128 current = (remainder << 64) | value.w1;
    value.w1 = low64(current / divisor);
    remainder = current % divisor;
  } else {
    remainder = value.w1;
    value.w1 = 0;
  }
  const u128 current = (remainder << 64) | value.w0;
  value.w0 = low64(current / divisor);
  return low64(current % divisor);
}

}  // namespace qel::types::detail
