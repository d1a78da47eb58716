#include "core/engine/schema/format_check.h"

#include <cstddef>

namespace qel::engine::schema {

namespace {

// Reads a fixed count of digits from the front of `text` and advances past them.
bool take_number(std::string_view& text, std::size_t digits, int& value) noexcept {
  if (text.size() < digits) return false;
  value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  text.remove_prefix(digits);
  return true;
}

bool take_char(std::string_view& text, char wanted) noexcept {
  if (text.empty() || text.front() != wanted) return false;
  text.remove_prefix(1);
  return true;
}

// Either case: RFC 3339 allows "t" and "z" for "T" and "Z".
bool take_letter(std::string_view& text, char upper) noexcept {
  if (text.empty() || (text.front() != upper && text.front() != upper - 'A' + 'a')) return false;
  text.remove_prefix(1);
  return true;
}

int days_in_month(int year, int month) noexcept {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

bool take_full_date(std::string_view& text) noexcept {
  int year = 0;
  int month = 0;
  int day = 0;
  return take_number(text, 4, year) && take_char(text, '-') && take_number(text, 2, month) &&
         month >= 1 && month <= 12 && take_char(text, '-') && take_number(text, 2, day) &&
         day >= 1 && day <= days_in_month(year, month);
}

// hh:mm:ss with an optional fraction, then Z or a numeric offset. A leap second (:60) is
// accepted at any minute: which minutes had one is not knowable from the text.
bool take_full_time(std::string_view& text) noexcept {
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!(take_number(text, 2, hour) && hour <= 23 && take_char(text, ':') &&
        take_number(text, 2, minute) && minute <= 59 && take_char(text, ':') &&
        take_number(text, 2, second) && second <= 60)) {
    return false;
  }
  if (take_char(text, '.')) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return false;
    text.remove_prefix(digits);
  }
  if (take_letter(text, 'Z')) return true;
  if (!take_char(text, '+') && !take_char(text, '-')) return false;
  int offset_hour = 0;
  int offset_minute = 0;
  return take_number(text, 2, offset_hour) && offset_hour <= 23 && take_char(text, ':') &&
         take_number(text, 2, offset_minute) && offset_minute <= 59;
}

}  // namespace

AssertedFormat asserted_format(std::string_view name) noexcept {
  if (name == "date") return AssertedFormat::Date;
  if (name == "time") return AssertedFormat::Time;
  if (name == "date-time") return AssertedFormat::DateTime;
  return AssertedFormat::Unchecked;
}

bool conforms_to_format(AssertedFormat format, std::string_view text) noexcept {
  switch (format) {
    case AssertedFormat::Date:
      return take_full_date(text) && text.empty();
    case AssertedFormat::Time:
      return take_full_time(text) && text.empty();
    case AssertedFormat::DateTime:
      return take_full_date(text) && take_letter(text, 'T') && take_full_time(text) &&
             text.empty();
    case AssertedFormat::Unchecked:
      return true;
  }
  return true;
}

std::string_view format_failure_message(AssertedFormat format) noexcept {
  switch (format) {
    case AssertedFormat::Date:
      return "String should be a valid date";
    case AssertedFormat::Time:
      return "String should be a valid time";
    case AssertedFormat::DateTime:
      return "String should be a valid date-time";
    case AssertedFormat::Unchecked:
      return {};
  }
  return {};
}

}  // namespace qel::engine::schema
