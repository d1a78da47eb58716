#include "bindings/nodejs/src/binding/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qel::bindings {
namespace {

bool is_integer_text(std::string_view text) noexcept {
  std::size_t position = text.starts_with('-') ? 1 : 0;
  if (position == text.size()) return false;
  for (; position < text.size(); ++position) {
    if (text[position] < '0' || text[position] > '9') return false;
  }
  return true;
}

// Shortest round-trip form; scientific where that is shorter ("1e+30"), which is still JSON.
types::JsonNumber shortest_text(double value) {
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return types::JsonNumber(std::string(buffer.data(), end));
}

// A whole number outside the 32-bit ranges, as JavaScript prints it: the shortest digits that
// read back as the same double, padded with zeros below 10^21 (2^60 is 1152921504606847000, not
// its exact binary expansion 1152921504606846976), scientific from 10^21 on ("1e+21"). Below
// 2^53 every whole double is its own shortest text, so those integers stay exact.
types::JsonNumber shortest_whole_text(double value) {
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific);
  const std::string_view scientific(buffer.data(), end);
  const std::size_t exponent_at = scientific.find('e');
  // The exponent of a whole number outside the 32-bit ranges is at least 9: "e+9" to "e+308".
  int exponent = 0;
  std::from_chars(scientific.data() + exponent_at + 2, scientific.data() + scientific.size(),
                  exponent);
  if (exponent >= 21) return types::JsonNumber(std::string(scientific));
  std::string text;
  for (const char c : scientific.substr(0, exponent_at)) {
    if (c != '.') text += c;
  }
  const std::size_t digits = text.size() - (value < 0 ? 1 : 0);
  // The exact integer always reads back, so the shortest digits never reach below the units.
  const std::size_t whole_digits = static_cast<std::size_t>(exponent) + 1;
  if (digits > whole_digits) return shortest_text(value);
  text.append(whole_digits - digits, '0');
  return types::JsonNumber(std::move(text));
}

}  // namespace

std::string_view number_refusal_text(NumberRefusal refusal) noexcept {
  switch (refusal) {
    case NumberRefusal::NotANumber: return "NaN";
    case NumberRefusal::PositiveInfinity: return "Infinity";
    case NumberRefusal::NegativeInfinity: return "-Infinity";
  }
  return "NaN";
}

std::expected<types::JsonNumber, NumberRefusal> json_number_from_double(double value) {
  if (std::isnan(value)) return std::unexpected(NumberRefusal::NotANumber);
  if (std::isinf(value)) {
    return std::unexpected(value > 0 ? NumberRefusal::PositiveInfinity
                                     : NumberRefusal::NegativeInfinity);
  }
  if (std::trunc(value) == value) {
    // -0 compares equal to 0 and so becomes the integer 0.
    if (value >= 0 && value <= 4294967295.0) {
      return types::JsonNumber::from_unsigned(static_cast<std::uint64_t>(value));
    }
    if (value < 0 && value >= -2147483648.0) {
      return types::JsonNumber::from_signed(static_cast<std::int64_t>(value));
    }
    return shortest_whole_text(value);
  }
  return shortest_text(value);
}

std::expected<types::JsonNumber, NumberRefusal> floating_json_number_from_double(double value) {
  auto number = json_number_from_double(value);
  if (!number || std::trunc(value) != value || value == 0 ||
      (value >= -2147483648.0 && value <= 4294967295.0)) {
    return number;
  }
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific);
  return types::JsonNumber(std::string(buffer.data(), end));
}

std::optional<types::JsonNumber> document_number_from_double(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  if (std::abs(value - whole) >= std::numeric_limits<double>::epsilon()) {
    return shortest_text(value);
  }
  // 2^63 is exactly representable; every double below it converts without overflow.
  constexpr double two_to_63 = 9223372036854775808.0;
  if (whole >= two_to_63) {
    return types::JsonNumber::from_signed(std::numeric_limits<std::int64_t>::max());
  }
  if (whole < -two_to_63) {
    return types::JsonNumber::from_signed(std::numeric_limits<std::int64_t>::min());
  }
  return types::JsonNumber::from_signed(static_cast<std::int64_t>(whole));
}

std::expected<JsNumberForm, NumberTextError> js_number_form(std::string_view text) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  if (is_integer_text(text)) {
    std::int64_t integer = 0;
    if (const auto [end, ec] = std::from_chars(first, last, integer);
        ec == std::errc{} && end == last) {
      return JsNumberForm(static_cast<double>(integer));
    }
    std::uint64_t unsigned_integer = 0;
    if (const auto [end, ec] = std::from_chars(first, last, unsigned_integer);
        ec == std::errc{} && end == last) {
      return JsNumberForm(std::string(text));
    }
    // Past both 64-bit ranges: the nearest double, read below.
  }
  double number = 0;
  const auto [end, ec] = std::from_chars(first, last, number);
  if (ec == std::errc::result_out_of_range) return std::unexpected(NumberTextError::OutOfRange);
  if (ec != std::errc{} || end != last) return std::unexpected(NumberTextError::Malformed);
  return JsNumberForm(number);
}

std::string js_number_refusal_text(const std::string& text, NumberTextError error) {
  return error == NumberTextError::OutOfRange
             ? "Number " + text + " has no JavaScript form: it lies beyond the range of a double"
             : "Number " + text + " is not a valid number";
}

}  // namespace qel::bindings
