/*
 * Turns a text such as "1h 30m" into whole seconds plus nanoseconds in one pass from left to
 * right. The outer loop finds where a term starts, read_term collects its number and unit word,
 * and apply looks the word up and adds the product to the running total. These steps share one
 * byte index into the text, which some of the messages quote. The first failure ends the pass, and
 * its message is returned in place of the total.
 */
#include "core/expression/functions/date_builtins/legacy_duration.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/expression/vm/date/text_scan.h"

namespace qel::expression {

namespace {

constexpr std::uint64_t nanos_per_second = 1'000'000'000;

// A unit's length: whole seconds, or for the sub-second units nanoseconds.
struct UnitLength {
  // Exactly one of the two fields is non-zero in each table entry; apply picks its arithmetic by
  // testing nanoseconds.
  std::uint64_t seconds;
  std::uint64_t nanoseconds;
};

// Compares whole words with case kept, so "m" is a minute, "M" a month, and "H" finds nothing. A
// month is 2630016 seconds (30.44 days) and a year 31557600 (365.25 days).
std::optional<UnitLength> unit_length(std::string_view word) noexcept {
  struct Word {
    std::string_view text;
    UnitLength length;
  };
  static constexpr std::array<Word, 35> words{{
      {"nanos", {0, 1}},           {"nsec", {0, 1}},         {"ns", {0, 1}},
      {"usec", {0, 1000}},         {"us", {0, 1000}},        {"millis", {0, 1'000'000}},
      {"msec", {0, 1'000'000}},    {"ms", {0, 1'000'000}},   {"seconds", {1, 0}},
      {"second", {1, 0}},          {"secs", {1, 0}},         {"sec", {1, 0}},
      {"s", {1, 0}},               {"minutes", {60, 0}},     {"minute", {60, 0}},
      {"mins", {60, 0}},           {"min", {60, 0}},         {"m", {60, 0}},
      {"hours", {3600, 0}},        {"hour", {3600, 0}},      {"hrs", {3600, 0}},
      {"hr", {3600, 0}},           {"h", {3600, 0}},         {"days", {86400, 0}},
      {"day", {86400, 0}},         {"d", {86400, 0}},        {"weeks", {604800, 0}},
      {"week", {604800, 0}},       {"w", {604800, 0}},       {"months", {2630016, 0}},
      {"month", {2630016, 0}},     {"M", {2630016, 0}},      {"years", {31557600, 0}},
      {"year", {31557600, 0}},     {"y", {31557600, 0}},
  }};
  for (const Word& entry : words) {
    if (entry.text == word) return entry.length;
  }
  return std::nullopt;
}

constexpr std::string_view too_large = "number is too large";

std::string number_text(std::uint64_t value) { return std::to_string(value); }

class Reader {
 public:
  explicit Reader(std::string_view text) noexcept : text_(text) {}

  std::expected<LegacyDuration, std::string> run() {
    std::size_t at = 0;
    bool any_term = false;
    while (true) {
      // Start of a term.
      const std::size_t skip_start = at;
      // skip_start keeps the index from before the skipping, so "1h  x" reports 3, where the
      // remaining white space begins, and not 4, where the x stands.
      at = skip_white_space(text_, at);
      if (at == text_.size()) {
        // any_term tells a blank text from white space after the last term: " 90m " ends here with
        // its total.
        if (!any_term) return std::unexpected(std::string("value was empty"));
        return total_;
      }
      if (!is_ascii_digit(text_[at])) {
        return std::unexpected("expected number at " + number_text(skip_start));
      }
      // A term; a digit right after a word starts the next one without skipping.
      do {
        any_term = true;
        auto term = read_term(at);
        if (!term) return std::unexpected(std::move(term.error()));
      } while (at < text_.size() && is_ascii_digit(text_[at]));
      // The white space character that ended the word (if any) belongs to that word.
      if (at < text_.size()) at += white_space_length(text_, at);
    }
  }

 private:
  // Reads a number and its unit word from a digit at `at`; leaves `at` at the character that
  // ended the word (a digit, white space) or at the end.
  std::expected<void, std::string> read_term(std::size_t& at) {
    std::uint64_t number = 0;
    while (true) {
      // A text that ends within a number has no unit; the empty word makes apply answer with its
      // hint.
      if (at == text_.size()) return apply(number, {});
      const char c = text_[at];
      if (is_ascii_digit(c)) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently. With
        // 1844674407370955161 read so far, a next digit 5 still fits and a 6 is refused.
        if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
          return std::unexpected(std::string(too_large));
        }
        number = number * 10 + digit;
        ++at;
        continue;
      }
      // White space inside a number is dropped without ending it, so "1 5h" reads as 15 hours.
      if (const std::size_t space = white_space_length(text_, at); space != 0) {
        at += space;
        continue;
      }
      if (is_ascii_letter(c)) break;
      return std::unexpected("invalid character at " + number_text(at));
    }
    const std::size_t word_start = at;
    while (at < text_.size() && is_ascii_letter(text_[at])) ++at;
    // Comes before the unit lookup, so "1h, 2m" fails at the comma, index 2.
    if (at < text_.size() && !is_ascii_digit(text_[at]) && white_space_length(text_, at) == 0) {
      return std::unexpected("invalid character at " + number_text(at));
    }
    return apply(number, text_.substr(word_start, at - word_start));
  }

  std::expected<void, std::string> apply(std::uint64_t number, std::string_view word) {
    if (word.empty()) {
      const std::string n = number_text(number);
      return std::unexpected("time unit needed, for example " + n + "sec or " + n + "ms");
    }
    const std::optional<UnitLength> length = unit_length(word);
    if (!length) {
      return std::unexpected(
          "unknown time unit \"" + std::string(word) +
          "\", supported units: ns, us, ms, sec, min, hours, days, weeks, months, years (and few "
          "variations)");
    }
    std::uint64_t seconds = 0;
    std::uint64_t nanoseconds = 0;
    if (length->nanoseconds != 0) {
      // At most 10^6 ns per unit: the product stays below 2^64 once split into seconds.
      seconds = number / nanos_per_second * length->nanoseconds;
      // For "1500ms" the product is 1500000000, which gives 1 second and leaves 500000000.
      nanoseconds = number % nanos_per_second * length->nanoseconds;
      seconds += nanoseconds / nanos_per_second;
      nanoseconds %= nanos_per_second;
    } else if (__builtin_mul_overflow(number, length->seconds, &seconds)) {
      return std::unexpected(std::string(too_large));
    }
    nanoseconds += total_.nanoseconds;
    // Both addends are below one second, so the carry is 0 or 1.
    const std::uint64_t carry = nanoseconds / nanos_per_second;
    // The carry is added separately because it can overflow by itself: with the seconds at their
    // maximum, 999999999ns still fits and a further 1ns fails.
    if (__builtin_add_overflow(total_.seconds, seconds, &total_.seconds) ||
        __builtin_add_overflow(total_.seconds, carry, &total_.seconds)) {
      return std::unexpected(std::string(too_large));
    }
    total_.nanoseconds = static_cast<std::uint32_t>(nanoseconds % nanos_per_second);
    return {};
  }

  std::string_view text_;
  LegacyDuration total_;
};

}  // namespace

std::expected<LegacyDuration, std::string> parse_legacy_duration(std::string_view text) {
  return Reader(text).run();
}

}  // namespace qel::expression
