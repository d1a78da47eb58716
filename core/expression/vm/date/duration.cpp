/*
 * Turns unit words, duration strings and number-with-unit pairs into a DurationValue. One table
 * maps the words to units and also supplies the published word list. The string reader loops over
 * terms, reading a number and then a word, and add_term adds the pair to the running value under
 * overflow checks. The number form shares the lookup and the seconds per unit, but it accepts
 * fractions and negative amounts and reports its failures under a single error code.
 */
#include "core/expression/vm/date/duration.h"

#include <limits>

#include "core/expression/vm/date/text_scan.h"
#include "core/types/support/expected.h"

namespace qel::expression {
namespace {

struct UnitWord {
  std::string_view word;
  DurationUnit unit;
};

// The row order is visible to callers through duration_unit_words. The size is fixed at 32: with
// fewer rows the array would still compile, and the leftover rows would hold an empty word that
// matches as a second.
constexpr std::array<UnitWord, 32> unit_table = {{
    {"seconds", DurationUnit::Second}, {"second", DurationUnit::Second},
    {"secs", DurationUnit::Second},    {"sec", DurationUnit::Second},
    {"s", DurationUnit::Second},       {"minutes", DurationUnit::Minute},
    {"minute", DurationUnit::Minute},  {"min", DurationUnit::Minute},
    {"mins", DurationUnit::Minute},    {"m", DurationUnit::Minute},
    {"hours", DurationUnit::Hour},     {"hour", DurationUnit::Hour},
    {"hr", DurationUnit::Hour},        {"hrs", DurationUnit::Hour},
    {"h", DurationUnit::Hour},         {"days", DurationUnit::Day},
    {"day", DurationUnit::Day},        {"d", DurationUnit::Day},
    {"weeks", DurationUnit::Week},     {"week", DurationUnit::Week},
    {"w", DurationUnit::Week},         {"months", DurationUnit::Month},
    {"month", DurationUnit::Month},    {"mo", DurationUnit::Month},
    {"M", DurationUnit::Month},        {"quarters", DurationUnit::Quarter},
    {"quarter", DurationUnit::Quarter}, {"qtr", DurationUnit::Quarter},
    {"q", DurationUnit::Quarter},      {"years", DurationUnit::Year},
    {"year", DurationUnit::Year},      {"y", DurationUnit::Year},
}};

// Derived from the table at compile time, so the list and the lookup cannot drift apart, and the
// span handed out refers to static storage.
constexpr std::array<std::string_view, 32> unit_words = [] {
  std::array<std::string_view, 32> words{};
  for (std::size_t i = 0; i < unit_table.size(); ++i) words[i] = unit_table[i].word;
  return words;
}();

// Held in 64 bits so that the range checks below are made on wide values before anything is
// narrowed.
constexpr std::int64_t int32_max = std::numeric_limits<std::int32_t>::max();

// Adds `count` units of `unit` to the value, as a duration-string term.
std::expected<void, DurationParseError> add_term(DurationValue& value, DurationUnit unit,
                                                 std::uint64_t count) {
  if (const std::optional<std::int64_t> unit_seconds = duration_unit_seconds(unit)) {
    std::int64_t product = 0;
    std::int64_t sum = 0;
    // The limit on the count comes first because the cast would turn a larger one negative. The
    // value is written after the checks pass, so a failed term leaves it unchanged.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
        __builtin_mul_overflow(static_cast<std::int64_t>(count), *unit_seconds, &product) ||
        __builtin_add_overflow(value.seconds, product, &sum)) {
      return std::unexpected(NumberOverflow{});
    }
    value.seconds = sum;
    return {};
  }
  const std::uint64_t factor = unit == DurationUnit::Quarter ? 3 : 1;
  // Limiting the count before multiplying keeps the product from wrapping. 715827882 quarters give
  // 2147483646 months and fit; one quarter more gives 2147483649 and fails.
  if (count > static_cast<std::uint64_t>(int32_max) || count * factor > static_cast<std::uint64_t>(int32_max)) {
    return std::unexpected(NumberOverflow{});
  }
  // Months and quarters share one counter while years keep their own, so "1y 6M" stays 1 year and
  // 6 months instead of becoming 18 months.
  std::int32_t& target = unit == DurationUnit::Year ? value.years : value.months;
  const std::int64_t sum = std::int64_t{target} + static_cast<std::int64_t>(count * factor);
  if (sum > int32_max) return std::unexpected(NumberOverflow{});
  target = static_cast<std::int32_t>(sum);
  return {};
}

}  // namespace

std::span<const std::string_view> duration_unit_words() noexcept { return unit_words; }

std::optional<DurationUnit> parse_duration_unit(std::string_view word) noexcept {
  for (const UnitWord& entry : unit_table) {
    if (entry.word == word) return entry.unit;
  }
  return std::nullopt;
}

std::expected<DurationUnit, DateError> duration_unit_argument(std::string_view word) {
  if (const std::optional<DurationUnit> unit = parse_duration_unit(word)) return *unit;
  return std::unexpected(DateError(DateErrorCode::InvalidDurationUnit));
}

std::optional<std::int64_t> duration_unit_seconds(DurationUnit unit) noexcept {
  switch (unit) {
    case DurationUnit::Second: return 1;
    case DurationUnit::Minute: return 60;
    case DurationUnit::Hour: return 3'600;
    // A day is a fixed 86,400 seconds here and a week seven of those; they are not calendar steps
    // like the month.
    case DurationUnit::Day: return 86'400;
    case DurationUnit::Week: return 604'800;
    case DurationUnit::Month:
    case DurationUnit::Quarter:
    case DurationUnit::Year: break;
  }
  return std::nullopt;
}

// Each pass of the outer loop reads one term. For "1h30m" the first pass adds 3600 and stops on
// the 3, the second starts right there and adds 1800, and the third finds the end and returns 5400
// seconds.
std::expected<DurationValue, DurationParseError> parse_duration_string(std::string_view text) {
  DurationValue value;
  bool any_term = false;
  std::size_t at = 0;
  // Where the white space before the next term began: reported when no number follows.
  std::size_t term_start = 0;
  bool number_started = false;  // a digit ended the previous word and began this number
  while (true) {
    if (!number_started) {
      at = skip_white_space(text, term_start);
      if (at == text.size()) {
        // Reaching the end here is a success once a term was read, so trailing white space is
        // accepted; without a term the text counts as empty.
        if (!any_term) return std::unexpected(Empty{});
        return value;
      }
      // The offset reported is where the white space began, not where the wrong character stands:
      // "1h   x" gives 3 although the x is at 5.
      if (!is_ascii_digit(text[at])) return std::unexpected(NumberExpected{term_start});
    }
    number_started = false;

    std::uint64_t number = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (is_ascii_digit(c)) {
        // Digits gather in an unsigned 64-bit number; the tighter limits of the unit are checked
        // later in add_term.
        if (__builtin_mul_overflow(number, 10u, &number) ||
            __builtin_add_overflow(number, static_cast<unsigned>(c - '0'), &number)) {
          return std::unexpected(NumberOverflow{});
        }
        ++at;
      } else if (const std::size_t space = white_space_length(text, at)) {
        // White space inside a number is skipped without ending it, so "1 5h" means 15 hours.
        at += space;
      } else if (is_ascii_letter(c)) {
        break;
      } else {
        return std::unexpected(InvalidCharacter{at});
      }
    }

    // The word is empty when the text ends after the number: "15" reaches the lookup with both
    // offsets at 2 and fails there as an unknown unit.
    const std::size_t word_start = at;
    while (at < text.size() && is_ascii_letter(text[at])) ++at;
    const std::size_t word_end = at;
    std::size_t space = 0;
    // A word may be followed by the end, a digit or white space. This is tested before the lookup,
    // so "1hx-" reports the character at 3 and not the unknown word.
    if (at < text.size() && !is_ascii_digit(text[at])) {
      space = white_space_length(text, at);
      if (space == 0) return std::unexpected(InvalidCharacter{at});
    }

    const std::string_view word = text.substr(word_start, word_end - word_start);
    const std::optional<DurationUnit> unit = parse_duration_unit(word);
    if (!unit) return std::unexpected(UnknownUnit{word_start, word_end, number, std::string(word)});
    QEL_TRY(add_term(value, *unit, number));
    any_term = true;

    if (at < text.size() && is_ascii_digit(text[at])) {
      number_started = true;
    } else {
      // This steps past one white space character, three bytes for U+3000; the next pass skips the
      // rest. A later "Expected number" error therefore points just after the first one.
      term_start = at + space;
    }
  }
}

std::expected<DurationValue, DateError> duration_from_text(std::string_view text) {
  std::expected<DurationValue, DurationParseError> parsed = parse_duration_string(text);
  if (!parsed) return std::unexpected(DateError(std::move(parsed.error())));
  return *parsed;
}

std::expected<DurationValue, DateError> duration_from_number(const types::Decimal& amount,
                                                             std::string_view unit_word) {
  const std::optional<DurationUnit> unit = parse_duration_unit(unit_word);
  const auto fail = [] { return std::unexpected(DateError(DateErrorCode::InvalidDurationUnit)); };
  if (!unit) return fail();
  DurationValue value;
  if (const std::optional<std::int64_t> unit_seconds = duration_unit_seconds(*unit)) {
    // Multiplying before the cut to whole seconds keeps the fraction: 1.5 hours becomes 5400
    // seconds, not 3600.
    const auto product = amount.multiply(types::Decimal::from_int64(*unit_seconds));
    if (!product) return fail();
    const std::optional<std::int64_t> seconds = product->to_int64();
    if (!seconds) return fail();
    value.seconds = *seconds;
    return value;
  }
  // Calendar amounts are cut before the factor applies, so 1.5 quarters count as one quarter,
  // which is 3 months and not 4.
  const std::optional<std::int64_t> count = amount.to_int64();
  const std::int64_t factor = *unit == DurationUnit::Quarter ? 3 : 1;
  constexpr std::int64_t int32_min = std::numeric_limits<std::int32_t>::min();
  // The count is range-checked first, which keeps the 64-bit products that follow from
  // overflowing.
  if (!count || *count < int32_min || *count > int32_max || *count * factor < int32_min ||
      *count * factor > int32_max) {
    return fail();
  }
  const auto counted = static_cast<std::int32_t>(*count * factor);
  if (*unit == DurationUnit::Year) {
    value.years = counted;
  } else {
    value.months = counted;
  }
  return value;
}

}  // namespace qel::expression
