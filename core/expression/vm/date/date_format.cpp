/*
 * Turns a date into text, either in one default form or by walking a percent pattern. For a
 * pattern, the calendar parts are computed once, then literal text is copied and each percent sign
 * is handed to specifier(). That method tries numeric fields first, then composites, fractions,
 * colon offsets and single letters. Composites call write() again with a longer pattern, so they
 * share the same parts and output string. A failure travels up as none or false, and the public
 * function then returns an error instead of the partly written text.
 */
#include "core/expression/vm/date/date_format.h"

#include <array>
#include <optional>
#include <utility>

#include "core/expression/vm/date/date_writing.h"

namespace qel::expression {
namespace {

constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> weekday_names = {  // from Monday
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// "%.3f" before "%.f", and ":::z" before "::z" before ":z": the longer spelling wins.
constexpr std::array<std::pair<std::string_view, int>, 6> fixed_fractions = {{
    {".3f", 3}, {".6f", 6}, {".9f", 9}, {"3f", 3}, {"6f", 6}, {"9f", 9}}};
constexpr std::array<std::pair<std::string_view, OffsetStyle>, 3> colon_offsets = {{
    {":::z", OffsetStyle::Hours}, {"::z", OffsetStyle::HoursMinutesSeconds},
    {":z", OffsetStyle::HoursColonMinutes}}};

// Rounds toward negative infinity, where C++ division rounds toward zero. For year -1 and divisor
// 100, -1 / 100 is 0 with remainder -1; the signs differ, so 1 is taken off and the century is -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a % b < 0) != (b < 0)); }
// Takes the sign of the divisor, so a negative year still gives a two-digit year from 0 to 99: -1
// - (-1 * 100) = 99.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// The parts of one date that the specifiers read, computed once per call.
struct Parts {
  // Members are initialised in the order they are declared, so `day` must stay declared before
  // `weekday`, `year_day` and `iso`, which are computed from it.
  explicit Parts(const ValidDate& date)
      : date(date),
        wall(date.wall),
        day(date.wall),
        weekday(weekday_from_monday(day)),
        year_day(cctz::get_yearday(day)),
        iso(iso_week(day)) {}

  // A reference, so the date passed in must outlive this object and the PatternWriter that holds
  // it.
  const ValidDate& date;
  cctz::civil_second wall;
  cctz::civil_day day;
  int weekday;  // Monday 0
  int year_day;
  IsoWeek iso;

  // Hours 0 and 12 both leave remainder 0 and read as 12; hour 13 reads as 1.
  int hour12() const { return wall.hour() % 12 == 0 ? 12 : wall.hour() % 12; }
};

// A number with its default layout. A padding modifier in the pattern replaces only `default_pad`;
// the width stays.
struct NumericField {
  std::int64_t value;
  int width;
  char default_pad;
  bool signed_year;  // a sign (and one more digit) outside 0 to 9999
};

std::optional<NumericField> numeric_field(char specifier, const Parts& p) {
  const cctz::civil_second& w = p.wall;
  switch (specifier) {
    case 'Y': return NumericField{w.year(), 4, '0', true};
    case 'C': return NumericField{floor_div(w.year(), 100), 2, '0', false};
    case 'y': return NumericField{floor_mod(w.year(), 100), 2, '0', false};
    case 'q': return NumericField{(w.month() - 1) / 3 + 1, 1, '0', false};
    case 'm': return NumericField{w.month(), 2, '0', false};
    case 'd': return NumericField{w.day(), 2, '0', false};
    case 'e': return NumericField{w.day(), 2, ' ', false};
    // Turns the Monday-based index into one with Sunday as 0: Sunday is 6, and (6 + 1) % 7 = 0.
    case 'w': return NumericField{(p.weekday + 1) % 7, 1, '0', false};
    case 'u': return NumericField{p.weekday + 1, 1, '0', false};
    // Weeks begin on Sunday, and the days before the year's first Sunday are week 0. Monday
    // 2024-01-01 gives (1 - 1 + 6) / 7 = 0, while Sunday 2023-01-01 gives (1 - 0 + 6) / 7 = 1.
    case 'U': return NumericField{(p.year_day - (p.weekday + 1) % 7 + 6) / 7, 2, '0', false};
    // The same count with weeks from Monday: Monday 2024-01-01 gives (1 - 0 + 6) / 7 = 1, and
    // Sunday 2023-01-01 gives (1 - 6 + 6) / 7 = 0.
    case 'W': return NumericField{(p.year_day - p.weekday + 6) / 7, 2, '0', false};
    // The week-based year belongs with %V and can differ from %Y: 2024-12-30 lies in week 1 of
    // 2025.
    case 'G': return NumericField{p.iso.year, 4, '0', true};
    case 'g': return NumericField{floor_mod(p.iso.year, 100), 2, '0', false};
    case 'V': return NumericField{p.iso.week, 2, '0', false};
    case 'j': return NumericField{p.year_day, 3, '0', false};
    case 'H': return NumericField{w.hour(), 2, '0', false};
    case 'k': return NumericField{w.hour(), 2, ' ', false};
    case 'I': return NumericField{p.hour12(), 2, '0', false};
    case 'l': return NumericField{p.hour12(), 2, ' ', false};
    case 'M': return NumericField{w.minute(), 2, '0', false};
    case 'S': return NumericField{w.second(), 2, '0', false};
    case 'f': return NumericField{p.date.instant.nanoseconds, 9, '0', false};
    case 's': return NumericField{p.date.instant.seconds, 1, '0', false};
    default: return std::nullopt;
  }
}

void append_numeric(std::string& out, const NumericField& field, char pad) {
  // The extra position is taken by the sign, so year -1 becomes "-0001" and keeps four digits, and
  // 10000 becomes "+10000".
  if (field.signed_year && (field.value < 0 || field.value > 9999)) {
    append_padded(out, field.value, field.width + 1, pad, true);
  } else {
    append_padded(out, field.value, field.width, pad);
  }
}

// The composite specifiers, written as the patterns they stand for.
std::optional<std::string_view> composite(char specifier) {
  // No expansion contains another composite, so the recursion through write() is one level deep.
  // Keep it so: a pattern that named itself would never end.
  switch (specifier) {
    case 'D':
    case 'x': return "%m/%d/%y";
    case 'F': return "%Y-%m-%d";
    case 'v': return "%e-%b-%Y";
    case 'R': return "%H:%M";
    case 'T':
    case 'X': return "%H:%M:%S";
    case 'r': return "%I:%M:%S %p";
    case 'c': return "%a %b %e %H:%M:%S %Y";
    case '+': return "%Y-%m-%dT%H:%M:%S%.f%:z";
    default: return std::nullopt;
  }
}

class PatternWriter {
 public:
  explicit PatternWriter(const ValidDate& date) : parts_(date) {}

  // False on an invalid pattern; the output is then incomplete and must be dropped.
  bool write(std::string_view pattern, std::string& out) const {
    std::size_t at = 0;
    while (at < pattern.size()) {
      const std::size_t percent = pattern.find('%', at);
      if (percent == std::string_view::npos) {
        out.append(pattern.substr(at));
        return true;
      }
      out.append(pattern.substr(at, percent - at));
      // The specifier appends straight to `out` and returns a position past the percent sign,
      // which is what moves the loop forward.
      const std::optional<std::size_t> next = specifier(pattern, percent + 1, out);
      if (!next) return false;
      at = *next;
    }
    return true;
  }

 private:
  // Writes the specifier starting after the "%" at `at`; the position after it, or none.
  std::optional<std::size_t> specifier(std::string_view pattern, std::size_t at, std::string& out) const {
    if (at >= pattern.size()) return std::nullopt;
    char pad = 0;
    // Needed beside `pad`, because "-" sets `pad` to 0, the same value it has when there is no
    // modifier. Without the flag "%-d" would fall back to the default zero padding.
    bool has_pad = false;
    if (pattern[at] == '-' || pattern[at] == '_' || pattern[at] == '0') {
      pad = pattern[at] == '-' ? 0 : pattern[at] == '_' ? ' ' : '0';
      has_pad = true;
      if (++at >= pattern.size()) return std::nullopt;
    }
    const char c = pattern[at];
    // Numeric fields come first because they are the only ones that accept a modifier.
    if (const std::optional<NumericField> field = numeric_field(c, parts_)) {
      append_numeric(out, *field, has_pad ? pad : field->default_pad);
      return at + 1;
    }
    // Whatever follows is text, a composite or a fraction, so "%-D" and "%_b" end here as invalid.
    if (has_pad) return std::nullopt;
    if (const std::optional<std::string_view> expansion = composite(c)) {
      if (!write(*expansion, out)) return std::nullopt;
      return at + 1;
    }
    const std::string_view rest = pattern.substr(at);
    const ValidDate& date = parts_.date;
    const std::uint32_t ns = date.instant.nanoseconds;
    for (const auto& [text, fraction_digits] : fixed_fractions) {
      if (rest.starts_with(text)) {
        // The spellings with a dot write the dot themselves; "%3f" writes digits alone, for
        // patterns that supply their own separator.
        if (text.front() == '.') out += '.';
        append_fraction_digits(out, ns, fraction_digits);
        return at + text.size();
      }
    }
    // The number of digits depends on the value: 250 ms gives ".250", 1 ns gives ".000000001", and
    // a whole second gives nothing, not even the dot.
    if (rest.starts_with(".f")) {
      append_short_fraction(out, ns);
      return at + 2;
    }
    for (const auto& [text, style] : colon_offsets) {
      if (rest.starts_with(text)) {
        append_offset(out, date.offset.total_seconds, style);
        return at + text.size();
      }
    }
    switch (c) {
      case 'b':
      // Months count from 1 and the table from 0. Each name has at least three letters, so the cut
      // is valid for "May" too.
      case 'h': out += month_names[static_cast<std::size_t>(parts_.wall.month() - 1)].substr(0, 3); break;
      case 'B': out += month_names[static_cast<std::size_t>(parts_.wall.month() - 1)]; break;
      case 'a': out += weekday_names[static_cast<std::size_t>(parts_.weekday)].substr(0, 3); break;
      case 'A': out += weekday_names[static_cast<std::size_t>(parts_.weekday)]; break;
      // Midnight, hour 0, counts as am and noon, hour 12, as pm.
      case 'P': out += parts_.wall.hour() < 12 ? "am" : "pm"; break;
      case 'p': out += parts_.wall.hour() < 12 ? "AM" : "PM"; break;
      case 'Z': append_zone_abbreviation(out, date.offset); break;
      case 'z': append_offset(out, date.offset.total_seconds, OffsetStyle::HoursMinutes); break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case '%': out += '%'; break;
      // Also reached by a "." or ":" that began none of the longer spellings, such as "%.4f" or
      // "%::::z".
      default: return std::nullopt;
    }
    return at + 1;
  }

  Parts parts_;
};

}  // namespace

std::string date_format(const VmDate& date) {
  const ValidDate* valid = date.valid();
  if (valid == nullptr) return "Invalid date";
  std::string out;
  append_default_format(out, *valid);
  return out;
}

std::expected<std::string, DateError> date_format(const VmDate& date, std::string_view pattern) {
  const ValidDate* valid = date.valid();
  if (valid == nullptr) return "Invalid date";
  std::string out;
  if (!PatternWriter(*valid).write(pattern, out)) {
    // `out` may already hold text from before the bad specifier; it is dropped here, so a caller
    // gets the whole text or only the error.
    return std::unexpected(DateError(DateErrorCode::InvalidFormatPattern));
  }
  return out;
}

}  // namespace qel::expression
