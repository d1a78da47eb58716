// Number texts: the plain and scientific readings of the number text rule, the display text and
// the JSON number output form.

#include <algorithm>
#include <array>
#include <cstring>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/wide_integer.h"

namespace qel::types {

using detail::coefficient_limit;
using detail::power_of_ten;
using detail::u128;

namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

struct Reading {
  u128 coefficient = 0;
  std::uint32_t scale = 0;
  bool negative = false;
};

enum class SurplusDigits : std::uint8_t { Refuse, Round };

// An optional "-", digits, optionally "." and digits, and nothing else. Fraction digits that do
// not fit (scale 29, or a coefficient of 2^96) either refuse the text or end the reading, the first
// of them rounding half away from zero on its own.
std::optional<Reading> read_base(std::string_view text, SurplusDigits surplus) noexcept {
  const char* at = text.data();
  const char* const end = at + text.size();
  Reading reading;
  if (at != end && *at == '-') {
    reading.negative = true;
    ++at;
  }
  const char* const integer_start = at;
  // Nineteen digits cannot reach 2^64, let alone 2^96: the common short number needs no checks.
  std::uint64_t fast = 0;
  const char* const fast_end = at + std::min<std::ptrdiff_t>(end - at, 19);
  while (at != fast_end && is_digit(*at)) fast = fast * 10 + static_cast<unsigned>(*at++ - '0');
  u128 value = fast;
  while (at != end && is_digit(*at)) {
    value = value * 10 + static_cast<unsigned>(*at++ - '0');
    if (value >= coefficient_limit) return std::nullopt;
  }
  if (at == integer_start) return std::nullopt;
  std::uint32_t scale = 0;
  if (at != end && *at == '.') {
    ++at;
    const char* const fraction_start = at;
    bool stopped = false;
    unsigned first_dropped = 0;
    for (; at != end && is_digit(*at); ++at) {
      if (stopped) continue;
      const unsigned digit = static_cast<unsigned>(*at - '0');
      const u128 next = value * 10 + digit;
      if (scale == Decimal::max_scale || next >= coefficient_limit) {
        if (surplus == SurplusDigits::Refuse) return std::nullopt;
        stopped = true;
        first_dropped = digit;
        continue;
      }
      value = next;
      ++scale;
    }
    if (at == fraction_start) return std::nullopt;
    if (first_dropped >= 5 && ++value == coefficient_limit) {
      if (scale == 0) return std::nullopt;
      value = (coefficient_limit + 5) / 10;  // 2^96 / 10, rounded
      --scale;
    }
  }
  if (at != end) return std::nullopt;
  reading.coefficient = value;
  reading.scale = scale;
  reading.negative = reading.negative && value != 0;
  return reading;
}

// An optional "+" or "-" and at least one digit; magnitudes beyond 28 are all refused alike, so
// the value saturates instead of overflowing.
struct Exponent {
  std::uint32_t magnitude = 0;
  bool negative = false;
};
std::optional<Exponent> read_exponent(std::string_view text) noexcept {
  Exponent exponent;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    exponent.negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) return std::nullopt;
  for (; at < text.size(); ++at) {
    if (!is_digit(text[at])) return std::nullopt;
    exponent.magnitude = std::min<std::uint32_t>(exponent.magnitude * 10 + static_cast<unsigned>(text[at] - '0'), 1000);
  }
  return exponent;
}

}  // namespace

std::optional<Decimal> Decimal::from_plain_text(std::string_view text) noexcept {
  const auto reading = read_base(text, SurplusDigits::Refuse);
  if (!reading) return std::nullopt;
  return make(reading->coefficient, reading->scale, reading->negative);
}

std::optional<Decimal> Decimal::from_scientific_text(std::string_view text) noexcept {
  const std::size_t marker = text.find_first_of("eE");
  if (marker == std::string_view::npos) return std::nullopt;
  const auto base = read_base(text.substr(0, marker), SurplusDigits::Round);
  if (!base) return std::nullopt;
  const auto exponent = read_exponent(text.substr(marker + 1));
  if (!exponent || exponent->magnitude > max_scale) return std::nullopt;
  const std::uint32_t n = exponent->magnitude;
  if (exponent->negative) {
    if (base->scale + n > max_scale) return std::nullopt;
    return make(base->coefficient, base->scale + n, base->negative);
  }
  if (n <= base->scale) return make(base->coefficient, base->scale - n, base->negative);
  u128 scaled = 0;
  if (__builtin_mul_overflow(base->coefficient, power_of_ten[n - base->scale], &scaled) ||
      scaled >= coefficient_limit) {
    return std::nullopt;
  }
  return make(scaled, 0, base->negative);
}

std::optional<Decimal> Decimal::from_number_text(std::string_view text) noexcept {
  if (auto plain = from_plain_text(text)) return plain;
  return from_scientific_text(text);
}

namespace {

constexpr std::array<char, 200> digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the digits backwards ending at `end`, at least `min_digits` of them; returns the start.
char* write_digits_64(std::uint64_t value, char* end, int min_digits) noexcept {
  char* at = end;
  while (value >= 100) {
    const std::uint64_t pair = value % 100;
    value /= 100;
    at -= 2;
    std::memcpy(at, &digit_pairs[2 * pair], 2);
  }
  if (value >= 10) {
    at -= 2;
    std::memcpy(at, &digit_pairs[2 * value], 2);
  } else {
    *--at = static_cast<char>('0' + value);
  }
  while (end - at < min_digits) *--at = '0';
  return at;
}

char* write_digits(u128 value, char* end) noexcept {
  if ((value >> 64) == 0) return write_digits_64(static_cast<std::uint64_t>(value), end, 1);
  constexpr std::uint64_t chunk = detail::power_of_ten_64[19];
  const u128 upper = value / chunk;
  char* at = write_digits_64(static_cast<std::uint64_t>(value - upper * chunk), end, 19);
  return write_digits_64(static_cast<std::uint64_t>(upper), at, 1);  // below 2^96 / 10^19
}

// "-" when asked, the digits, and a "." `scale` digits from the right with a single "0" before it
// when the value is below one.
void append_number(std::string& out, u128 coefficient, std::uint32_t scale, bool negative) {
  std::array<char, 64> buffer;
  char* const end = buffer.data() + buffer.size();
  char* start = write_digits(coefficient, end);
  const auto digits = static_cast<std::uint32_t>(end - start);
  if (negative) out.push_back('-');
  if (scale == 0) {
    out.append(start, end);
    return;
  }
  if (digits > scale) {
    out.append(start, end - scale);
    out.push_back('.');
    out.append(end - scale, end);
    return;
  }
  out.append("0.");
  out.append(scale - digits, '0');
  out.append(start, end);
}

}  // namespace

void Decimal::append_display_text(std::string& out) const {
  append_number(out, coefficient(), scale(), is_negative());
}

std::string Decimal::display_text() const {
  std::string out;
  append_display_text(out);
  return out;
}

void Decimal::append_json_number(std::string& out) const {
  if (is_zero()) {
    out.push_back('0');
    return;
  }
  const Decimal trimmed = normalized();
  append_number(out, trimmed.coefficient(), trimmed.scale(), trimmed.is_negative());
}

std::string Decimal::json_number_text() const {
  std::string out;
  append_json_number(out);
  return out;
}

}  // namespace qel::types
