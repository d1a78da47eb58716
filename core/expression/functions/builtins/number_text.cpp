#include "core/expression/functions/builtins/number_text.h"

#include <cstdint>

#include "core/expression/functions/builtins/unicode_text.h"

namespace qel::expression {

namespace {

using types::Decimal;
using Wide = unsigned __int128;

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The digits of a plain number (or a mantissa), read as one integer with the count of digits
// after the point.
struct Digits {
  Wide coefficient = 0;
  std::uint32_t scale = 0;
  bool negative = false;
};

enum class Surplus {
  Refuse,  // the plain form reads exactly or not at all
  Round,   // a mantissa drops fraction digits that do not fit, rounding on the first dropped
};

// Sign, digits with at most one point, underscores anywhere after the first digit.
std::optional<Digits> read_digits(std::string_view text, Surplus surplus) noexcept {
  Digits digits;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    digits.negative = text[at] == '-';
    ++at;
  }
  bool seen_digit = false;
  bool seen_point = false;
  bool dropping = false;  // fraction digits that no longer fit are being skipped
  bool round_up = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '_') {
      if (!seen_digit) {
        return std::nullopt;
      }
      continue;
    }
    if (c == '.') {
      if (seen_point) {
        return std::nullopt;
      }
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) {
      return std::nullopt;
    }
    seen_digit = true;
    const auto digit = static_cast<unsigned>(c - '0');
    if (dropping) {
      continue;
    }
    const Wide grown = digits.coefficient * 10 + digit;
    const bool fits =
        grown < Decimal::coefficient_limit && (!seen_point || digits.scale < Decimal::max_scale);
    if (!fits) {
      if (surplus == Surplus::Refuse || !seen_point) {
        return std::nullopt;  // integer digits never round away
      }
      dropping = true;
      round_up = digit >= 5;
      continue;
    }
    digits.coefficient = grown;
    if (seen_point) {
      ++digits.scale;
    }
  }
  if (!seen_digit) {
    return std::nullopt;
  }
  if (round_up) {
    ++digits.coefficient;
    if (digits.coefficient >= Decimal::coefficient_limit) {
      if (digits.scale == 0) {
        return std::nullopt;  // no fraction digit is left to give up
      }
      // The carry ran past 96 bits: give up one more fraction digit, rounding on it instead.
      const auto dropped = static_cast<unsigned>(digits.coefficient % 10);
      digits.coefficient /= 10;
      --digits.scale;
      if (dropped >= 5) {
        ++digits.coefficient;
      }
    }
  }
  return digits;
}

std::optional<Decimal> to_decimal(const Digits& digits) noexcept {
  return Decimal::from_parts(digits.coefficient, digits.scale,
                             digits.negative && digits.coefficient != 0);
}

// Decimal digits with an optional sign; saturates far above any usable exponent.
std::optional<std::int64_t> read_exponent(std::string_view text) noexcept {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (!is_digit(text[at])) {
      return std::nullopt;
    }
    value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), 1'000'000);
  }
  return negative ? -value : value;
}

std::optional<Decimal> read_scientific(std::string_view text) noexcept {
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) {
    return std::nullopt;
  }
  std::optional<Digits> mantissa = read_digits(text.substr(0, e), Surplus::Round);
  const std::optional<std::int64_t> exponent = read_exponent(text.substr(e + 1));
  if (!mantissa || !exponent) {
    return std::nullopt;
  }
  const std::int64_t k = *exponent;
  if (k < 0) {
    if (-k > Decimal::max_scale ||
        mantissa->scale + static_cast<std::uint32_t>(-k) > Decimal::max_scale) {
      return std::nullopt;
    }
    mantissa->scale += static_cast<std::uint32_t>(-k);
    return to_decimal(*mantissa);
  }
  if (k <= mantissa->scale) {
    mantissa->scale -= static_cast<std::uint32_t>(k);
    return to_decimal(*mantissa);
  }
  if (k > Decimal::max_scale) {
    return std::nullopt;
  }
  const std::optional<Decimal> base = to_decimal(*mantissa);
  Wide power = 1;
  for (std::int64_t i = 0; i < k; ++i) {
    power *= 10;
  }
  const std::optional<Decimal> scale_factor = Decimal::from_parts(power, 0, false);
  if (!base || !scale_factor) {
    return std::nullopt;
  }
  const auto product = base->multiply(*scale_factor);
  if (!product) {
    return std::nullopt;
  }
  return product->normalized();
}

}  // namespace

std::optional<Decimal> read_number_text(std::string_view text) noexcept {
  const std::string_view trimmed = trim_white_space(text);
  if (const std::optional<Digits> plain = read_digits(trimmed, Surplus::Refuse)) {
    return to_decimal(*plain);
  }
  return read_scientific(trimmed);
}

}  // namespace qel::expression
