#pragma once

// The exact decimal number of every value: a 96-bit coefficient, a sign flag and a scale of 0 to 28
// (value = ± coefficient / 10^scale). The scale of each result is part of the result, because the
// display text shows it (5 / 2 shows as 2.50), so the operations below fix it precisely.

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace qel::types {

enum class DecimalError : std::uint8_t {
  Overflow,        // the result's magnitude cannot be held at any scale
  DivisionByZero,  // a zero divisor of divide or remainder
  OutOfDomain,     // the natural logarithm of zero or of a negative number
};

// "overflow", "division by zero", "out of domain".
std::string_view decimal_error_text(DecimalError error) noexcept;

// How rounding to fewer fraction digits treats the dropped digits.
enum class RoundingMode : std::uint8_t {
  HalfEven,          // 2.5 → 2, 3.5 → 4: how numbers become counts
  HalfAwayFromZero,  // 2.5 → 3, −2.5 → −3: the round built-in
  TowardZero,        // drops the digits: trunc
  Floor,             // toward −∞
  Ceiling,           // toward +∞
};

class Decimal {
 public:
  using Coefficient = unsigned __int128;
  static constexpr std::uint32_t max_scale = 28;
  static constexpr Coefficient coefficient_limit = Coefficient{1} << 96;  // exclusive bound

  constexpr Decimal() noexcept = default;  // 0, scale 0, no sign

  // None when the coefficient reaches 2^96 or the scale exceeds 28. The sign flag is kept as
  // given, so this also builds a negative zero.
  static constexpr std::optional<Decimal> from_parts(Coefficient coefficient, std::uint32_t scale,
                                                     bool negative) noexcept {
    if (coefficient >= coefficient_limit || scale > max_scale) return std::nullopt;
    return make(coefficient, scale, negative);
  }
  static constexpr Decimal from_int64(std::int64_t value) noexcept {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN defined.
    const std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    return make(magnitude, 0, negative);
  }
  static constexpr Decimal from_uint64(std::uint64_t value) noexcept { return make(value, 0, false); }

  constexpr Coefficient coefficient() const noexcept {
    return (Coefficient{high_} << 64) | ((std::uint64_t{mid_} << 32) | low_);
  }
  constexpr std::uint32_t scale() const noexcept { return (flags_ >> scale_shift) & 0xFFu; }
  // The sign flag, also on a negative zero.
  constexpr bool is_negative() const noexcept { return (flags_ & sign_bit) != 0; }
  constexpr bool is_zero() const noexcept { return (low_ | mid_ | high_) == 0; }
  // True when the fraction is zero (1.00 is an integer).
  bool is_integer() const noexcept;

  // Flips the sign flag, also of a zero.
  constexpr Decimal negated() const noexcept {
    Decimal result = *this;
    result.flags_ ^= sign_bit;
    return result;
  }
  // Clears the sign flag; coefficient and scale stay (|−1.50| is 1.50).
  constexpr Decimal abs() const noexcept {
    Decimal result = *this;
    result.flags_ &= ~sign_bit;
    return result;
  }
  // The same value without trailing fraction zeros (1.500 → 1.5, 0.00 → 0); the sign flag stays.
  Decimal normalized() const noexcept;

  // By value: the scale plays no part and a zero equals zero whatever its sign.
  friend bool operator==(const Decimal& left, const Decimal& right) noexcept;
  friend std::strong_ordering operator<=>(const Decimal& left, const Decimal& right) noexcept;

  // The exact operations. Each fixes the result's scale:
  //  add, subtract: the larger scale (0.00 + 1 is 1 because a zero operand gives the other one);
  //    a sum that needs more than 96 bits loses fraction digits, rounded half to even.
  //  multiply: the sum of the scales, cut to at most 28 and to 96 bits, rounded half to even;
  //    a zero operand gives 0 with scale 0.
  //  divide: the difference of the scales, extended to take in a remainder (up to scale 28 or
  //    96 bits, the last digit rounded half to even), then some trailing zeros removed
  //    (5 / 2 is 2.50, 1 / 8 is 0.125, 12 / 0.4 is 30).
  //  remainder: truncated division, sign of the dividend, the larger scale; a zero remainder has
  //    no sign.
  // A result rounded to a zero coefficient never has the sign flag.
  std::expected<Decimal, DecimalError> add(const Decimal& other) const noexcept {
    if (is_zero()) return other;
    Decimal sum;
    if (add_narrow(other, other.is_negative(), sum)) return sum;
    return add_exact(other, other.is_negative());
  }
  std::expected<Decimal, DecimalError> subtract(const Decimal& other) const noexcept {
    if (is_zero()) return other.is_zero() ? other : other.negated();
    Decimal difference;
    if (add_narrow(other, !other.is_negative(), difference)) return difference;
    return add_exact(other, !other.is_negative());
  }
  std::expected<Decimal, DecimalError> multiply(const Decimal& other) const noexcept {
    if (is_zero() || other.is_zero()) return Decimal();
    if ((high_ | other.high_) == 0) {
      const Coefficient product = Coefficient{low_word()} * other.low_word();
      const std::uint32_t product_scale = scale() + other.scale();
      if (product_scale <= max_scale && product < coefficient_limit) {
        return make(product, product_scale, is_negative() != other.is_negative());
      }
    }
    return multiply_exact(other);
  }
  std::expected<Decimal, DecimalError> divide(const Decimal& divisor) const noexcept;
  std::expected<Decimal, DecimalError> remainder(const Decimal& divisor) const noexcept;

  // Rounding to `places` fraction digits. With `places` at or above the scale the value comes back
  // unchanged (no zeros are added, a −0 stays −0); otherwise the result has scale `places` and
  // rounding never overflows. When digits are dropped, the half modes never leave a negative zero
  // (−0.4 → 0, −0.001 → 0.00 at 2 places) while the directed modes keep the sign (the ceiling of
  // −0.5 is −0, truncating −0.001 to 2 places gives −0.00).
  Decimal rounded(std::uint32_t places, RoundingMode mode) const noexcept;
  // Truncation to exactly `places` digits where the coefficient allows: fewer digits drop toward
  // zero (the sign stays, also on a zero); more digits append zeros while the coefficient stays
  // below 2^96 and the scale at most 28 (5 → 5.00, 0.5 → scale 28 for 40 places). A zero becomes
  // a zero of scale min(places, 28) with its sign.
  Decimal truncated(std::uint32_t places) const noexcept;
  // Integers of scale 0; a value of scale 0 comes back unchanged. The sign flag stays when the
  // result is zero (the ceiling of −0.5 is −0).
  Decimal floor() const noexcept { return rounded(0, RoundingMode::Floor); }
  Decimal ceil() const noexcept { return rounded(0, RoundingMode::Ceiling); }

  // Number text rule. The plain form: an optional "-", digits, optionally "." and digits, read
  // exactly (at most 28 fraction digits, coefficient below 2^96). The scientific form: a base like
  // the plain form whose surplus fraction digits are rounded on the first one dropped, "e" or "E",
  // an exponent of at most 28. Neither gives a negative zero. from_number_text tries both in order.
  static std::optional<Decimal> from_plain_text(std::string_view text) noexcept;
  static std::optional<Decimal> from_scientific_text(std::string_view text) noexcept;
  static std::optional<Decimal> from_number_text(std::string_view text) noexcept;

  // Display text: the scale kept, "-" whenever the sign flag is set (also "-0.00"), no exponent.
  void append_display_text(std::string& out) const;
  std::string display_text() const;
  // Number output form of JSON: trailing fraction zeros removed, "0" for every zero.
  void append_json_number(std::string& out) const;
  std::string json_number_text() const;

  // From a double: its binary value brought to base ten in at most 96 bits, then at most 28
  // places (rounded half up step by step), then places dropped while the coefficient is 2^52 or
  // more, then trailing zeros removed: 0.1 → 0.1, 1.0 / 3 → 0.3333333333333333. Integral doubles
  // below 2^96 convert exactly. None for NaN, the infinities and magnitudes of 2^96 or more.
  // Zero results (also from −0.0) have no sign.
  static std::optional<Decimal> from_double(double value) noexcept;
  // Integer part and fraction converted separately, then rounded to the scale in double
  // arithmetic, so 1.10 → 1.1 exactly. A negative zero gives −0.0.
  double to_double() const noexcept;
  // The fraction dropped toward zero; none when the integer part does not fit.
  std::optional<std::int64_t> to_int64() const noexcept;
  // The fraction dropped toward zero; none when the sign flag is set (also on −0 and −0.5) or the
  // integer part does not fit 64 bits.
  std::optional<std::uint64_t> to_uint64() const noexcept;

  // Natural logarithm and exponential, computed with about 75 digits and rounded half to even to
  // the most fraction digits that fit, trailing zeros removed. ln of zero or of a negative number
  // is out of domain; exp overflows above about 66.54 and gives 0 far below zero.
  std::expected<Decimal, DecimalError> ln() const noexcept;
  std::expected<Decimal, DecimalError> exp() const noexcept;
  // This number raised to `exponent`, in this order: a zero exponent gives 1; a zero base gives 0;
  // a base of 1 gives 1; an exponent of 1 gives the base itself. An integral exponent (trailing
  // zeros ignored) multiplies exactly by repeated squaring (a negative one then divides 1 by
  // that), overflowing when its magnitude needs more than 32 bits. Any other exponent gives
  // e^(exponent × ln|base|) with the sign of the base, rounded like exp.
  std::expected<Decimal, DecimalError> pow(const Decimal& exponent) const noexcept;

 private:
  static constexpr std::uint32_t scale_shift = 16;
  // 10^0 to 10^18, for the inline add.
  static constexpr std::array<std::uint64_t, 19> ten_to_ = [] {
    std::array<std::uint64_t, 19> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
      entry = power;
      power *= 10;
    }
    return powers;
  }();
  static constexpr std::uint32_t sign_bit = 0x8000'0000u;

  // Callers guarantee coefficient < 2^96 and scale <= 28.
  static constexpr Decimal make(Coefficient coefficient, std::uint32_t scale, bool negative) noexcept {
    Decimal result;
    result.low_ = static_cast<std::uint32_t>(coefficient);
    result.mid_ = static_cast<std::uint32_t>(coefficient >> 32);
    result.high_ = static_cast<std::uint32_t>(coefficient >> 64);
    result.flags_ = (scale << scale_shift) | (negative ? sign_bit : 0u);
    return result;
  }

  constexpr std::uint64_t low_word() const noexcept { return (std::uint64_t{mid_} << 32) | low_; }

  // The inline part of add: equal scales, or 64-bit coefficients whose scales differ by at most
  // 18 digits, meet within 128 bits. False leaves the operation to add_exact.
  constexpr bool add_narrow(const Decimal& other, bool other_negative, Decimal& sum) const noexcept {
    if (other.is_zero()) {
      sum = *this;
      return true;
    }
    const std::uint32_t a_scale = scale();
    const std::uint32_t b_scale = other.scale();
    Coefficient aligned_a = 0;
    Coefficient aligned_b = 0;
    std::uint32_t sum_scale = a_scale;
    if (a_scale == b_scale) {
      aligned_a = coefficient();
      aligned_b = other.coefficient();
    } else {
      if ((high_ | other.high_) != 0) return false;
      if (a_scale < b_scale) {
        if (b_scale - a_scale > 18) return false;
        aligned_a = Coefficient{low_word()} * ten_to_[b_scale - a_scale];
        aligned_b = other.low_word();
        sum_scale = b_scale;
      } else {
        if (a_scale - b_scale > 18) return false;
        aligned_a = low_word();
        aligned_b = Coefficient{other.low_word()} * ten_to_[a_scale - b_scale];
      }
    }
    const bool a_negative = is_negative();
    Coefficient magnitude = 0;
    bool negative = a_negative;
    if (a_negative == other_negative) {
      magnitude = aligned_a + aligned_b;
    } else if (aligned_a >= aligned_b) {
      magnitude = aligned_a - aligned_b;
      negative = a_negative && magnitude != 0;
    } else {
      magnitude = aligned_b - aligned_a;
      negative = other_negative;
    }
    if (magnitude >= coefficient_limit) return false;
    sum = make(magnitude, sum_scale, negative);
    return true;
  }
  // The exact paths behind the inline ones; the left operand of add_exact is not zero.
  std::expected<Decimal, DecimalError> add_exact(const Decimal& other, bool other_negative) const noexcept;
  std::expected<Decimal, DecimalError> multiply_exact(const Decimal& other) const noexcept;

  // low_ and mid_ sit next to each other in little-endian order so the low 64 bits load at once.
  std::uint32_t flags_ = 0;  // bits 16–23 scale, bit 31 sign
  std::uint32_t high_ = 0;
  std::uint32_t low_ = 0;
  std::uint32_t mid_ = 0;
};

static_assert(sizeof(Decimal) == 16);
static_assert(std::is_trivially_copyable_v<Decimal>);

}  // namespace qel::types
