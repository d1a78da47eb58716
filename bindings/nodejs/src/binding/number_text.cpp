#include "bindings/nodejs/src/binding/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qel::bindings {
namespace {

bool is_integer_text(const std::string& text) noexcept {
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
  }
  return shortest_text(value);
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

std::expected<JsNumberForm, NumberTextError> js_number_form(const std::string& text) {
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
      return JsNumberForm(text);
    }
    return std::unexpected(NumberTextError::OutOfRange);
  }
  double number = 0;
  const auto [end, ec] = std::from_chars(first, last, number);
  if (ec == std::errc::result_out_of_range) return std::unexpected(NumberTextError::OutOfRange);
  if (ec != std::errc{} || end != last) return std::unexpected(NumberTextError::Malformed);
  return JsNumberForm(number);
}

}  // namespace qel::bindings
