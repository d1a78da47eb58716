/*
 * Reads dates from text, giving none for whatever does not fit. The exact-width forms, RFC 3339
 * and the mock time, move a Cursor over the text; the looser forms are matched by read_field_form
 * against a small pattern. Both fill a Fields value, require the whole text to be used up, and
 * pass the fields to checked_wall_clock for the range checks. Only the mock time is turned into an
 * instant here; the RFC 3339 reading keeps wall time and offset side by side.
 */
#include "core/expression/vm/date/date_reading.h"

#include "core/expression/vm/date/text_scan.h"

namespace qel::expression {
namespace {

// Three bytes in UTF-8, so it is matched with take_text; take() compares a single char.
constexpr std::string_view unicode_minus = "\xE2\x88\x92";  // U+2212

// Years beyond this many digits can never be supported; stop before the value overflows.
constexpr std::int64_t year_magnitude_limit = 1'000'000'000'000;

// The defaults fill in what a form leaves out, so a date without a time reads as midnight.
struct Fields {
  std::int64_t year = 0;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::uint32_t nanoseconds = 0;
};

std::optional<WallClock> checked_wall_clock(const Fields& f) {
  // The order matters: the month is checked first, so days_in_month is called only with 1 to 12.
  // The time fields need no lower limit because they are read as digits without a sign.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > days_in_month(f.year, f.month) ||
      f.hour > 23 || f.minute > 59 || f.second > 60) {
    return std::nullopt;
  }
  // civil_second carries a second of 60 into the next minute.
  return WallClock{cctz::civil_second(f.year, f.month, f.day, f.hour, f.minute, f.second),
                   f.nanoseconds};
}

// A cursor over the text for the exact-width forms.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ == text_.size(); }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool take_any_of(std::string_view set) {
    if (at_ < text_.size() && set.find(text_[at_]) != std::string_view::npos) return ++at_, true;
    return false;
  }
  bool take_text(std::string_view word) {
    if (text_.substr(at_).starts_with(word)) return at_ += word.size(), true;
    return false;
  }
  bool take_text_ignoring_case(std::string_view word) {
    // Only the text is turned to upper case, so `word` must be given in capitals.
    if (text_.size() - at_ < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      char c = text_[at_ + i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != word[i]) return false;
    }
    at_ += word.size();
    return true;
  }
  // Exactly `count` digits.
  template <class Integer>
  bool digits(int count, Integer& out) {
    // On failure `out` is untouched, but the cursor may already have passed some digits. Callers
    // must therefore give up on the text and not try another form from the same place.
    Integer value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= text_.size() || !is_ascii_digit(text_[at_])) return false;
      value = static_cast<Integer>(value * 10 + (text_[at_++] - '0'));
    }
    out = value;
    return true;
  }
  // "." and one or more digits; the first nine make the nanoseconds.
  bool fraction(std::uint32_t& nanoseconds) {
    // A missing fraction is a success and leaves the nanoseconds as they were; a dot with no digit
    // after it fails.
    if (!take('.')) return true;
    const std::size_t start = at_;
    std::uint32_t value = 0;
    int kept = 0;
    while (at_ < text_.size() && is_ascii_digit(text_[at_])) {
      // Nine digits are at most 999,999,999, which fits the 32-bit value. Further digits are
      // passed over without rounding.
      if (kept < 9) value = value * 10 + static_cast<std::uint32_t>(text_[at_] - '0'), ++kept;
      ++at_;
    }
    if (at_ == start) return false;
    // Scales a short fraction up to nanoseconds: ".25" gives 25 after two digits, and seven more
    // factors of ten make 250,000,000.
    for (; kept < 9; ++kept) value *= 10;
    nanoseconds = value;
    return true;
  }
  // The qualified name reaches the free function, which this member would otherwise hide.
  void skip_white_space() { at_ = qel::expression::skip_white_space(text_, at_); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// "YYYY-MM-DD", a separator, "hh:mm:ss" and an optional fraction.
bool read_fixed_date_time(Cursor& in, Fields& f) {
  // The chain stops at the first part that does not match. The year is exactly four digits with no
  // sign, and ranges are left to checked_wall_clock.
  return in.digits(4, f.year) && in.take('-') && in.digits(2, f.month) && in.take('-') &&
         in.digits(2, f.day) && in.take_any_of("Tt ") && in.digits(2, f.hour) && in.take(':') &&
         in.digits(2, f.minute) && in.take(':') && in.digits(2, f.second) &&
         in.fraction(f.nanoseconds);
}

// A sign and "hh:mm" (or "hhmm" when `colon_optional`), at most 23:59.
bool read_numeric_offset(Cursor& in, bool colon_optional, std::int32_t& offset_seconds) {
  int sign = 0;
  if (in.take('+')) {
    sign = 1;
  } else if (in.take('-') || in.take_text(unicode_minus)) {
    sign = -1;
  } else {
    return false;
  }
  int hours = 0, minutes = 0;
  if (!in.digits(2, hours)) return false;
  // The colon is tried first, so it is consumed when present even where it is optional.
  if (!in.take(':') && !colon_optional) return false;
  if (!in.digits(2, minutes) || hours > 23 || minutes > 59) return false;
  // The sign covers hours and minutes together: "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
  offset_seconds = sign * (hours * 3600 + minutes * 60);
  return true;
}

// The field forms: a tiny pattern language where Y, m, d, H, M, S are numbers, a space matches
// any run of white space and every other character matches itself.
std::optional<WallClock> read_field_form(std::string_view text, std::string_view pattern) {
  Fields f;
  std::size_t at = 0;
  // Takes one digit up to `max_digits`, after any white space, so "2024-7-1" is accepted. The
  // range is not checked here: a month of 13 is turned down at the end.
  const auto read_number = [&](int max_digits, auto& out) {
    at = skip_white_space(text, at);
    const std::size_t start = at;
    int value = 0;
    while (at < text.size() && at - start < static_cast<std::size_t>(max_digits) &&
           is_ascii_digit(text[at])) {
      value = value * 10 + (text[at++] - '0');
    }
    out = value;
    return at > start;
  };
  const auto read_year = [&] {
    at = skip_white_space(text, at);
    bool negative = false;
    bool any_length = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negative = text[at] == '-';
      any_length = true;
      ++at;
    }
    const std::size_t start = at;
    std::int64_t value = 0;
    // Without a sign the year stops after four digits, so "20240-01-01" fails when the pattern
    // expects "-" and finds "0". A sign lifts that limit.
    while (at < text.size() && is_ascii_digit(text[at]) && (any_length || at - start < 4)) {
      value = value * 10 + (text[at++] - '0');
      // Tested after each digit, so `value` is below 10^12 before the next multiplication and
      // cannot overflow 64 bits.
      if (value >= year_magnitude_limit) return false;
    }
    f.year = negative ? -value : value;
    return at > start;
  };
  for (const char item : pattern) {
    bool ok = true;
    switch (item) {
      case 'Y': ok = read_year(); break;
      case 'm': ok = read_number(2, f.month); break;
      case 'd': ok = read_number(2, f.day); break;
      case 'H': ok = read_number(2, f.hour); break;
      case 'M': ok = read_number(2, f.minute); break;
      case 'S': ok = read_number(2, f.second); break;
      // A space in the pattern also matches no white space at all, so this item never fails.
      case ' ': at = skip_white_space(text, at); break;
      // The position moves on only when the character matches.
      default: ok = at < text.size() && text[at] == item && (++at, true); break;
    }
    if (!ok) return std::nullopt;
  }
  // Text left over is a failure, so the form without seconds does not accept a text that has them,
  // and trailing white space is refused too.
  if (at != text.size()) return std::nullopt;
  return checked_wall_clock(f);
}

}  // namespace

std::optional<Rfc3339Reading> read_rfc3339(std::string_view text) {
  Cursor in(text);
  Fields f;
  if (!read_fixed_date_time(in, f)) return std::nullopt;
  std::int32_t offset = 0;
  // "Z" is tried first and leaves the offset at 0. Otherwise a sign is required, and the colon
  // within the offset too.
  if (!in.take_any_of("Zz") && !read_numeric_offset(in, false, offset)) return std::nullopt;
  if (!in.at_end()) return std::nullopt;
  const std::optional<WallClock> wall = checked_wall_clock(f);
  if (!wall) return std::nullopt;
  return Rfc3339Reading{*wall, offset};
}

std::optional<WallClock> read_date_hour_minute_second(std::string_view text) {
  return read_field_form(text, "Y-m-d H:M:S");
}

std::optional<WallClock> read_date_hour_minute(std::string_view text) {
  return read_field_form(text, "Y-m-d H:M");
}

std::optional<WallClock> read_date_only(std::string_view text) {
  return read_field_form(text, "Y-m-d");
}

std::optional<Instant> read_mock_utc_time(std::string_view text) {
  Cursor in(text);
  Fields f;
  if (!read_fixed_date_time(in, f)) return std::nullopt;
  in.skip_white_space();
  std::int32_t offset = 0;
  // Looser than RFC 3339: the zone may be "UTC" in any case, white space may stand on either side
  // of it, and the colon in the offset may be missing. Both "UTC" and "Z" leave the offset at 0.
  if (!in.take_text_ignoring_case("UTC") && !in.take_any_of("Zz") &&
      !read_numeric_offset(in, true, offset)) {
    return std::nullopt;
  }
  in.skip_white_space();
  if (!in.at_end()) return std::nullopt;
  const std::optional<WallClock> wall = checked_wall_clock(f);
  if (!wall) return std::nullopt;
  // Subtracting two civil seconds gives a count of seconds, and taking off the offset turns local
  // time into UTC: 02:00 on 1970-01-01 at +02:00 is 7200 - 7200 = 0.
  const std::int64_t seconds =
      (wall->time - cctz::civil_second(1970, 1, 1, 0, 0, 0)) - offset;
  return Instant{seconds, wall->nanoseconds};
}

}  // namespace qel::expression
