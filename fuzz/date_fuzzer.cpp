// The date library from text: d(value) and d(value, zone), duration strings, numeric amounts with
// unit words, format patterns, and on every date that comes out the operations that must keep
// it whole.
//
// The input is up to five lines (a missing line is empty):
//   1. the value given to d(): JSON text when it reads as JSON (so numbers, null and arrays come
//      in too), else the line itself as a text;
//   2. a zone name for d(value, zone) and tz; empty for the local zone, UTC here;
//   3. a format pattern;
//   4. a duration string for add and sub;
//   5. a number and a unit word ("1.5 hours") for add, sub and set.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/expression/functions/method_kind.h"
#include "core/expression/vm/date/date_arithmetic.h"
#include "core/expression/vm/date/date_comparison.h"
#include "core/expression/vm/date/date_conversion.h"
#include "core/expression/vm/date/date_environment.h"
#include "core/expression/vm/date/date_format.h"
#include "core/expression/vm/date/date_getters.h"
#include "core/expression/vm/date/duration.h"
#include "core/expression/vm/date/vm_date.h"
#include "core/types/variable/variable_json_reader.h"
#include "fuzz/support/fuzz_check.h"

namespace qel::fuzz {
namespace {

using expression::DateError;
using expression::DateErrorCode;
using expression::DurationUnit;
using expression::DurationValue;
using expression::ValidDate;
using expression::VmDate;

constexpr std::array<DurationUnit, 8> all_units = {
    DurationUnit::Second, DurationUnit::Minute, DurationUnit::Hour,    DurationUnit::Day,
    DurationUnit::Week,   DurationUnit::Month,  DurationUnit::Quarter, DurationUnit::Year};

// A fixed clock and UTC as the local zone, so that a finding reproduces anywhere.
const expression::DateEnvironment& environment() {
  static const expression::DateEnvironment fixed(
      expression::ZoneDatabase::system(), expression::TimeZone::utc(),
      expression::Clock::fixed(expression::Instant{1'714'564'800, 0}));
  return fixed;
}

struct Fields {
  std::string_view value, zone, pattern, duration, amount;
};

Fields split_lines(std::string_view input) {
  std::array<std::string_view, 5> lines{};
  for (std::string_view& line : lines) {
    const std::size_t end = input.find('\n');
    line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  }
  return {lines[0], lines[1], lines[2], lines[3], lines[4]};
}

bool has_code(const DateError& error, DateErrorCode code) {
  return error.code() != nullptr && *error.code() == code;
}

std::int64_t wall_as_utc_seconds(const cctz::civil_second& wall) {
  return expression::days_from_civil(wall.year(), wall.month(), wall.day()) *
             expression::seconds_per_day +
         wall.hour() * 3600 + wall.minute() * 60 + wall.second();
}

void check_duration_text(std::string_view text) {
  const auto parsed = expression::parse_duration_string(text);
  if (parsed) {
    require(parsed->seconds >= 0 && parsed->months >= 0 && parsed->years >= 0,
            "a duration string never gives a negative count");
    return;
  }
  require(!expression::duration_parse_error_text(parsed.error()).empty(),
          "a duration error has a message");
  const bool offsets_inside = std::visit(
      [&](const auto& error) {
        using Error = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<Error, expression::InvalidCharacter>) {
          return error.offset < text.size();
        } else if constexpr (std::is_same_v<Error, expression::NumberExpected>) {
          return error.offset <= text.size();
        } else if constexpr (std::is_same_v<Error, expression::UnknownUnit>) {
          return error.start <= error.end && error.end <= text.size();
        } else {
          return true;
        }
      },
      parsed.error());
  if (!offsets_inside) {
    fail("a duration error points into the text",
         expression::duration_parse_error_debug_text(parsed.error()));
  }
}

// "1.5 hours": the number before the first space and the word after it.
std::optional<std::pair<types::Decimal, std::string_view>> amount_of(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const auto number = types::Decimal::from_number_text(text.substr(0, space));
  if (!number) {
    return std::nullopt;
  }
  return std::pair{*number, text.substr(space + 1)};
}

void check_moves(const VmDate& date, const DurationValue& amount) {
  const VmDate added = expression::date_add(date, amount);
  const VmDate subtracted = expression::date_sub(date, amount);
  for (const VmDate* moved : {&added, &subtracted}) {
    if (const ValidDate* valid = moved->valid()) {
      require(expression::is_supported_instant(valid->instant), "a moved date stays supported");
    }
  }
  // Seconds move along the time line, so they come back exactly.
  if (amount.months == 0 && amount.years == 0 && added.is_valid()) {
    const VmDate back = expression::date_sub(added, amount);
    require(back.is_valid() && expression::same_instant(back, date),
            "moving by seconds and back returns to the same instant");
  }
}

void check_periods(const VmDate& date) {
  const ValidDate& valid = *date.valid();
  for (const DurationUnit unit : all_units) {
    const VmDate start = expression::start_of_period(date, unit);
    const VmDate end = expression::end_of_period(date, unit);
    if (start.is_valid()) {
      if (!(start.valid()->instant <= valid.instant)) {
        fail("a period starts no later than its date", start.display_text() + " > " +
                                                           date.display_text());
      }
      const VmDate restart = expression::start_of_period(start, unit);
      if (!restart.is_valid() || !expression::same_instant(restart, start)) {
        fail("the start of a period is the start of its own period",
             start.display_text() + " -> " + restart.display_text());
      }
    }
    if (end.is_valid() && !(valid.instant <= end.valid()->instant)) {
      fail("a period ends no earlier than its date",
           end.display_text() + " < " + date.display_text());
    }
    require(expression::date_diff(date, date, unit) == 0, "a date is no time away from itself");
    if (start.is_valid() && end.is_valid()) {
      require(expression::is_same_period(date, date, unit), "a date lies in its own period");
    }
  }
}

// The calendar fields of a valid date lie in their ranges; every getter answers.
void check_getters(const VmDate& date) {
  using expression::DateGetter;
  struct Range {
    DateGetter getter;
    std::int64_t lowest, highest;
  };
  static constexpr Range ranges[] = {
      {DateGetter::Second, 0, 59},    {DateGetter::Minute, 0, 59},  {DateGetter::Hour, 0, 23},
      {DateGetter::Day, 1, 31},       {DateGetter::Weekday, 1, 7},  {DateGetter::DayOfYear, 1, 366},
      {DateGetter::Week, 1, 53},      {DateGetter::Month, 1, 12},   {DateGetter::Quarter, 1, 4},
  };
  for (const Range& range : ranges) {
    const auto got = expression::date_get(date, range.getter, environment());
    const types::Decimal* number = got ? got->as_number() : nullptr;
    if (number == nullptr || *number < types::Decimal::from_int64(range.lowest) ||
        types::Decimal::from_int64(range.highest) < *number) {
      fail("a calendar field lies in its range",
           date.display_text() + " getter " + std::to_string(static_cast<int>(range.getter)));
    }
  }
  for (std::uint8_t getter = 0; getter <= static_cast<std::uint8_t>(DateGetter::IsLeapYear);
       ++getter) {
    require(expression::date_get(date, static_cast<DateGetter>(getter), environment()).has_value(),
            "the getters of a valid date succeed under a fixed clock");
  }
}

void check_valid_date(const VmDate& date, const Fields& fields) {
  const ValidDate& valid = *date.valid();
  require(expression::is_supported_instant(valid.instant), "a date lies in the supported years");
  require(valid.instant.nanoseconds < expression::nanoseconds_per_second,
          "nanoseconds stay below a second");
  if (wall_as_utc_seconds(valid.wall) - valid.instant.seconds != valid.offset.total_seconds) {
    fail("the wall clock is the instant plus the offset", date.display_text());
  }

  // The display text names the same wall-clock second, read back in the date's own zone (RFC
  // 3339 has four-digit years only).
  const std::string shown = date.display_text();
  if (valid.wall.year() >= 0 && valid.wall.year() <= 9999) {
    const auto again = expression::variable_to_date(types::variable_from_str(shown), valid.zone,
                                                    environment());
    if (!again || !again->is_valid() || again->valid()->wall != valid.wall) {
      fail("the display text reads back to the same wall clock",
           shown + " -> " + (again ? again->display_text() : again.error().message()));
    }
  }

  require(!expression::date_format(date).empty(), "the default format is never empty");
  const auto formatted = expression::date_format(date, fields.pattern);
  if (!formatted) {
    require(has_code(formatted.error(), DateErrorCode::InvalidFormatPattern),
            "a pattern fails only as an invalid pattern");
  } else if (fields.pattern.find('%') == std::string_view::npos) {
    require(*formatted == fields.pattern, "a pattern without specifiers is copied");
  }

  check_getters(date);

  check_periods(date);
  require(expression::date_compare(date, date, expression::DateComparison::IsSame, std::nullopt),
          "a date is the same as itself");
  require(!expression::date_compare(date, date, expression::DateComparison::IsBefore,
                                    std::nullopt),
          "a date is not before itself");

  if (const auto amount = expression::duration_from_text(fields.duration)) {
    check_moves(date, *amount);
  }
  if (const auto amount = amount_of(fields.amount)) {
    if (const auto duration = expression::duration_from_number(amount->first, amount->second)) {
      check_moves(date, *duration);
    }
    if (const auto unit = expression::parse_duration_unit(amount->second)) {
      const auto set = expression::date_set(date, *unit, amount->first);
      if (set && set->is_valid()) {
        require(expression::is_supported_instant(set->valid()->instant),
                "a date with a field set stays supported");
      }
    }
  }

  if (const auto zone = environment().zone_named(fields.zone)) {
    const VmDate moved = expression::date_tz(date, *zone);
    require(moved.is_valid() && expression::same_instant(moved, date),
            "another zone keeps the instant");
  }
}

void check_date_value(const Fields& fields) {
  auto read = types::variable_from_json_document(fields.value);
  const types::Variable value = read ? std::move(*read) : types::variable_from_str(fields.value);

  const std::expected<VmDate, DateError> date =
      fields.zone.empty()
          ? expression::variable_to_date(value, environment())
          : expression::variable_to_date_in_zone(value, fields.zone, environment());
  if (fields.zone.empty()) {
    require(date.has_value(), "d() succeeds under a fixed clock");
  } else {
    const bool known = environment().zone_named(fields.zone).has_value();
    if (!date) {
      require(!known && has_code(date.error(), DateErrorCode::InvalidTimezone),
              "d(value, zone) fails only for an unknown zone");
      return;
    }
    require(known, "d(value, zone) refuses an unknown zone");
    // A zone name as the value is "now" in that zone, not in the one asked for.
    const auto value_text = value.string_view();
    const bool names_zone = value_text && environment().zone_named(*value_text).has_value();
    if (date->is_valid() && !names_zone) {
      require(date->valid()->zone.name() == fields.zone, "a date is read in the zone asked for");
    }
  }

  if (date->is_valid()) {
    check_valid_date(*date, fields);
    return;
  }
  const auto formatted = expression::date_format(*date, fields.pattern);
  require(formatted.has_value() && *formatted == "Invalid date",
          "the invalid date formats as such whatever the pattern");
  require(date->display_text() == "Invalid date", "the invalid date shows as such");
}

}  // namespace
}  // namespace qel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const qel::fuzz::Fields fields =
      qel::fuzz::split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  qel::fuzz::check_duration_text(fields.duration);
  qel::fuzz::check_date_value(fields);
  return 0;
}
