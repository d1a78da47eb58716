#include "core/engine/schema/json_value_adapter.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "core/types/limits.h"
#include "core/types/support/stack_growth.h"

namespace qel::engine::schema {

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Large enough that no exponent within it changes the answers below, small enough that adding
// a digit count to it cannot overflow.
constexpr std::int64_t exponent_cap = std::int64_t{1} << 40;

const types::JsonValue& empty_object() {
  static const types::JsonValue value{types::JsonObject{}};
  return value;
}

const types::JsonArray& empty_array() {
  static const types::JsonArray value;
  return value;
}

const types::JsonObject& empty_members() {
  static const types::JsonObject value;
  return value;
}

}  // namespace

NumberReading read_number(std::string_view text) noexcept {
  NumberReading reading;
  const char* const first = text.data();
  const char* const last = first + text.size();
  const std::from_chars_result parsed = std::from_chars(first, last, reading.nearest);

  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  std::string_view integral_digits;
  std::string_view fraction_digits;
  const char* start = p;
  while (p != last && is_digit(*p)) ++p;
  integral_digits = std::string_view(start, static_cast<std::size_t>(p - start));
  if (p != last && *p == '.') {
    start = ++p;
    while (p != last && is_digit(*p)) ++p;
    fraction_digits = std::string_view(start, static_cast<std::size_t>(p - start));
  }
  std::int64_t exponent = 0;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool exponent_negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) ++p;
    for (; p != last && is_digit(*p); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), exponent_cap);
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (p != last || integral_digits.empty()) {
    // Not JSON number text; take it as the fraction it may be, never as an integer.
    if (parsed.ec != std::errc{}) reading.nearest = std::numeric_limits<double>::quiet_NaN();
    return reading;
  }

  // The value is digits × 10^exponent, with the digits stripped of leading and trailing zeros.
  std::string digits;
  digits.reserve(integral_digits.size() + fraction_digits.size());
  digits.append(integral_digits).append(fraction_digits);
  exponent -= static_cast<std::int64_t>(fraction_digits.size());
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) {
    reading.whole = true;
    reading.fits_int64 = true;
    reading.integer = 0;
    reading.nearest = negative ? -0.0 : 0.0;
    return reading;
  }
  const std::size_t trail = digits.find_last_not_of('0');
  exponent += static_cast<std::int64_t>(digits.size() - 1 - trail);
  const std::string_view significant(digits.data() + lead, trail + 1 - lead);

  if (parsed.ec == std::errc::result_out_of_range) {
    const bool huge = exponent + static_cast<std::int64_t>(significant.size()) > 0;
    reading.nearest = huge ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) reading.nearest = -reading.nearest;
  }
  reading.whole = exponent >= 0;
  if (!reading.whole || static_cast<std::int64_t>(significant.size()) + exponent > 19) {
    return reading;
  }
  unsigned __int128 magnitude = 0;
  for (const char c : significant) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  for (std::int64_t i = 0; i < exponent; ++i) magnitude *= 10;
  const unsigned __int128 int64_max = std::numeric_limits<std::int64_t>::max();
  if (magnitude <= int64_max) {
    reading.fits_int64 = true;
    reading.integer = negative ? -static_cast<std::int64_t>(magnitude)
                               : static_cast<std::int64_t>(magnitude);
  } else if (negative && magnitude == int64_max + 1) {
    reading.fits_int64 = true;
    reading.integer = std::numeric_limits<std::int64_t>::min();
  }
  return reading;
}

void check_schema_stack() {
  if (types::remaining_stack() < types::limits::schema_stack_reserve) {
    throw std::runtime_error("Schema or value nested too deeply to be validated");
  }
}

JsonArrayView::JsonArrayView() noexcept : array_(&empty_array()) {}
JsonArrayIterator JsonArrayView::begin() const { return JsonArrayIterator(array_->begin()); }
JsonArrayIterator JsonArrayView::end() const { return JsonArrayIterator(array_->end()); }

JsonObjectView::JsonObjectView() noexcept : object_(&empty_members()) {}
JsonMemberIterator JsonObjectView::begin() const { return JsonMemberIterator(object_->begin()); }
JsonMemberIterator JsonObjectView::end() const { return JsonMemberIterator(object_->end()); }

JsonMemberIterator JsonObjectView::find(const std::string& key) const {
  // Members are sorted by the bytes of their keys, as string_view compares them.
  const auto position = std::lower_bound(
      object_->begin(), object_->end(), std::string_view(key),
      [](const types::JsonMember& member, std::string_view wanted) { return member.key < wanted; });
  if (position != object_->end() && position->key == key) return JsonMemberIterator(position);
  return end();
}

bool FrozenJsonValue::equalTo(const valijson::adapters::Adapter& other, bool strict) const {
  return JsonValueAdapter(value_).equalTo(other, strict);
}

JsonValueAccess::JsonValueAccess() noexcept : value_(&empty_object()) {}

std::optional<JsonArrayView> JsonValueAccess::getArrayOptional() const {
  if (const types::JsonArray* array = value_->as_array()) return JsonArrayView(*array);
  return std::nullopt;
}

bool JsonValueAccess::getArraySize(std::size_t& result) const {
  const types::JsonArray* array = value_->as_array();
  if (array == nullptr) return false;
  result = array->size();
  return true;
}

bool JsonValueAccess::getBool(bool& result) const {
  const bool* flag = value_->as_bool();
  if (flag == nullptr) return false;
  result = *flag;
  return true;
}

bool JsonValueAccess::getDouble(double& result) const {
  const types::JsonNumber* number = value_->as_number();
  if (number == nullptr) return false;
  result = read_number(number->text()).nearest;
  return true;
}

bool JsonValueAccess::getInteger(std::int64_t& result) const {
  const types::JsonNumber* number = value_->as_number();
  if (number == nullptr) return false;
  const NumberReading reading = read_number(number->text());
  if (!reading.fits_int64) return false;
  result = reading.integer;
  return true;
}

std::optional<JsonObjectView> JsonValueAccess::getObjectOptional() const {
  if (const types::JsonObject* object = value_->as_object()) return JsonObjectView(*object);
  return std::nullopt;
}

bool JsonValueAccess::getObjectSize(std::size_t& result) const {
  const types::JsonObject* object = value_->as_object();
  if (object == nullptr) return false;
  result = object->size();
  return true;
}

bool JsonValueAccess::getString(std::string& result) const {
  const types::JsonString* text = value_->as_string();
  if (text == nullptr) return false;
  result = *text;
  return true;
}

bool JsonValueAccess::isDouble() const {
  const types::JsonNumber* number = value_->as_number();
  return number != nullptr && !read_number(number->text()).fits_int64;
}

bool JsonValueAccess::isInteger() const {
  const types::JsonNumber* number = value_->as_number();
  return number != nullptr && read_number(number->text()).whole;
}

}  // namespace qel::engine::schema
