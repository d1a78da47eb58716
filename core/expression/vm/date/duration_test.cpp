/*
 * Checks the unit words, the duration-string reader and the number-with-unit form against tables
 * of cases. A case holds its input and either the expected value or the expected failure, and the
 * loop below the table branches on which one is present. Many cases come in pairs on both sides of
 * a limit, so a changed range check shows up as one failing row. The failing input is printed with
 * the result.
 */
#include "core/expression/vm/date/duration.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qel::expression {
namespace {

TEST(DurationUnitWords, ThirtyTwoWordsInOrder) {
  // The two calls can be paired as a range because both spans refer to the same static array.
  const std::vector<std::string_view> words(duration_unit_words().begin(), duration_unit_words().end());
  const std::vector<std::string_view> expected = {
      "seconds", "second", "secs",    "sec",     "s",   "minutes",  "minute", "min",
      "mins",    "m",      "hours",   "hour",    "hr",  "hrs",      "h",      "days",
      "day",     "d",      "weeks",   "week",    "w",   "months",   "month",  "mo",
      "M",       "quarters", "quarter", "qtr",   "q",   "years",    "year",   "y"};
  // Comparing whole vectors pins the order as well as the spellings, since callers receive the
  // list as it stands.
  EXPECT_EQ(words, expected);
  const DurationUnit units[] = {DurationUnit::Second, DurationUnit::Minute, DurationUnit::Hour,
                                DurationUnit::Day,    DurationUnit::Week,   DurationUnit::Month,
                                DurationUnit::Quarter, DurationUnit::Year};
  // Words per unit, in the order of the units above. They add up to 32, so the running index
  // covers the expected list exactly once; a new word needs its count raised here too.
  const std::size_t per_unit[] = {5, 5, 5, 3, 3, 4, 4, 3};
  std::size_t at = 0;
  for (std::size_t unit = 0; unit < 8; ++unit) {
    for (std::size_t i = 0; i < per_unit[unit]; ++i, ++at) {
      EXPECT_EQ(parse_duration_unit(expected[at]), units[unit]) << expected[at];
    }
  }
  // Near misses: other letter case, unlisted units, the empty word, and blanks around a valid
  // word. The lookup neither trims nor folds case, so "Min" fails although "min" is a unit.
  for (const std::string_view word : {"H", "Min", "S", "D", "Y", "ms", "fortnight", "", " d", "days "}) {
    EXPECT_FALSE(parse_duration_unit(word).has_value()) << word;
    EXPECT_EQ(duration_unit_argument(word).error().message(), "Invalid duration unit") << word;
  }
}

TEST(DurationString, TermsAndErrors) {
  constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string_view text;
    std::optional<DurationValue> value;
    std::string_view error;  // when value is none
  };
  // Values are seconds, months, years. "1q 1M" gives 3 + 1 = 4 months. The literal with U+3000 is
  // split in two because the digit 2 would otherwise be read as part of the hex escape before it.
  // On the limits, 153722867280912931 minutes would be 9223372036854775860 seconds, just past the
  // signed 64-bit maximum, while 18446744073709551616 already fails while its digits are being
  // read.
  const Case cases[] = {
      {"1h 30m", DurationValue{5400, 0, 0}, ""},
      {"1h30m", DurationValue{5400, 0, 0}, ""},
      {"90 min", DurationValue{5400, 0, 0}, ""},
      {" 90m ", DurationValue{5400, 0, 0}, ""},
      {"1 5h", DurationValue{54000, 0, 0}, ""},
      {"2 weeks 1 day", DurationValue{1296000, 0, 0}, ""},
      {"1s1m1h1d1w", DurationValue{1 + 60 + 3600 + 86400 + 604800, 0, 0}, ""},
      {"\t1h\xE3\x80\x80" "2m\xC2\x85", DurationValue{3720, 0, 0}, ""},  // U+3000, U+0085
      {"1M", DurationValue{0, 1, 0}, ""},
      {"1m", DurationValue{60, 0, 0}, ""},
      {"1y 6M", DurationValue{0, 6, 1}, ""},
      {"1q", DurationValue{0, 3, 0}, ""},
      {"0h", DurationValue{0, 0, 0}, ""},
      {"9223372036854775807s", DurationValue{int64_max, 0, 0}, ""},
      {"2147483647M", DurationValue{0, 2147483647, 0}, ""},
      {"715827882q", DurationValue{0, 2147483646, 0}, ""},
      // Repeated terms add up, the calendar ones too.
      {"1M 2M", DurationValue{0, 3, 0}, ""},
      {"1q 1M", DurationValue{0, 4, 0}, ""},
      {"1y 1y", DurationValue{0, 0, 2}, ""},
      {"1h 1h", DurationValue{7200, 0, 0}, ""},
      {"2147483646M 1M", DurationValue{0, 2147483647, 0}, ""},
      {"2147483647M 1M", std::nullopt, "Number is too large"},
      {"2147483647y 1y", std::nullopt, "Number is too large"},
      {"715827882q 1q", std::nullopt, "Number is too large"},
      {"9223372036854775807s 1s", std::nullopt, "Number is too large"},
      // The errors, with their byte offsets.
      {"", std::nullopt, "Value is empty"},
      {" \t\n", std::nullopt, "Value is empty"},
      {"h", std::nullopt, "Expected number at 0"},
      {"-1h", std::nullopt, "Expected number at 0"},
      {"  x", std::nullopt, "Expected number at 0"},
      {"1h x", std::nullopt, "Expected number at 3"},
      {"1h   x", std::nullopt, "Expected number at 3"},
      {"1h\xE3\x80\x80x", std::nullopt, "Expected number at 5"},
      {"15", std::nullopt, "Unknown time unit "},
      {"15 ", std::nullopt, "Unknown time unit "},
      {"1h 15", std::nullopt, "Unknown time unit "},
      {"1.5h", std::nullopt, "Invalid character at 1"},
      {"1h, 2m", std::nullopt, "Invalid character at 2"},
      {"1h-", std::nullopt, "Invalid character at 2"},
      {"1\xC3\xA9", std::nullopt, "Invalid character at 1"},
      {"1H", std::nullopt, "Unknown time unit H"},
      {"1hx", std::nullopt, "Unknown time unit hx"},
      {"5 parsecs", std::nullopt, "Unknown time unit parsecs"},
      {"18446744073709551616s", std::nullopt, "Number is too large"},
      {"18446744073709551615s", std::nullopt, "Number is too large"},
      {"9223372036854775808s", std::nullopt, "Number is too large"},
      {"153722867280912931m", std::nullopt, "Number is too large"},
      {"2147483648M", std::nullopt, "Number is too large"},
      {"715827883q", std::nullopt, "Number is too large"},
      {"2147483648y", std::nullopt, "Number is too large"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_duration_string(c.text);
    if (c.value) {
      // An assertion ends the whole test here, which keeps the next line from reading a value that
      // does not exist; the expectations let the later cases run.
      ASSERT_TRUE(parsed.has_value()) << c.text << ": " << duration_parse_error_text(parsed.error());
      EXPECT_EQ(*parsed, *c.value) << c.text;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(duration_parse_error_text(parsed.error()), c.error) << c.text;
      // The same text must come through the DateError wrapper unchanged.
      EXPECT_EQ(duration_from_text(c.text).error().message(), c.error) << c.text;
    }
  }
}

// Compares the error objects themselves, since the user message leaves out part of their data,
// such as the word offsets and the number of an unknown unit.
TEST(DurationString, ErrorData) {
  struct Case {
    std::string_view text;
    DurationParseError error;
    std::string_view debug;
  };
  // In "1 2 x" the digits join to 12 across the space and the word spans bytes 4 to 5, end
  // exclusive. In "15" the empty word sits at the end of the text, so both offsets are 2.
  const Case cases[] = {
      {"1hx", UnknownUnit{1, 3, 1, "hx"}, "UnknownUnit { start: 1, end: 3, value: 1, unit: \"hx\" }"},
      {"15", UnknownUnit{2, 2, 15, ""}, "UnknownUnit { start: 2, end: 2, value: 15, unit: \"\" }"},
      {"1 2 x", UnknownUnit{4, 5, 12, "x"}, "UnknownUnit { start: 4, end: 5, value: 12, unit: \"x\" }"},
      {"1.5h", InvalidCharacter{1}, "InvalidCharacter(1)"},
      {"1h x", NumberExpected{3}, "NumberExpected(3)"},
      {"99999999999999999999s", NumberOverflow{}, "NumberOverflow"},
      {"", Empty{}, "Empty"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_duration_string(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    // Variant equality checks the alternative and its fields together, so the right kind of error
    // with a wrong offset still fails.
    EXPECT_EQ(parsed.error(), c.error) << c.text;
    EXPECT_EQ(duration_parse_error_debug_text(parsed.error()), c.debug) << c.text;
  }
}

// Unlike the string form, amounts here may be negative or fractional, so the table covers both
// signs and the cut toward zero.
TEST(DurationNumber, AmountsWithAUnitWord) {
  struct Case {
    std::string_view amount;
    std::string_view unit;
    std::optional<DurationValue> value;  // none: "Invalid duration unit"
  };
  // "-1.5 minutes" is exactly -90 seconds, whereas "-1.9 M" is cut to -1 month, because calendar
  // units drop the fraction first. The limits are tried on both signs: -2147483648 years fit and
  // one year less does not. For quarters the limit applies after the factor, so 715827883 fails as
  // 2147483649 months.
  const Case cases[] = {
      {"1.5", "hour", DurationValue{5400, 0, 0}},
      {"0.4", "s", DurationValue{0, 0, 0}},
      {"1.5", "day", DurationValue{129600, 0, 0}},
      {"-2", "week", DurationValue{-1209600, 0, 0}},
      {"-1.5", "minutes", DurationValue{-90, 0, 0}},
      {"1.5", "month", DurationValue{0, 1, 0}},
      {"-1.9", "M", DurationValue{0, -1, 0}},
      {"2", "quarters", DurationValue{0, 6, 0}},
      {"3.99", "y", DurationValue{0, 0, 3}},
      {"9223372036854775807", "s", DurationValue{std::numeric_limits<std::int64_t>::max(), 0, 0}},
      {"-9223372036854775808", "s", DurationValue{std::numeric_limits<std::int64_t>::min(), 0, 0}},
      {"2147483647", "month", DurationValue{0, 2147483647, 0}},
      {"-2147483648", "year", DurationValue{0, 0, -2147483648}},
      {"715827882", "q", DurationValue{0, 2147483646, 0}},
      {"9223372036854775808", "s", std::nullopt},
      {"153722867280912931", "m", std::nullopt},
      {"79228162514264337593543950335", "w", std::nullopt},  // the product leaves the decimal
      {"2147483648", "month", std::nullopt},
      {"-2147483649", "y", std::nullopt},
      {"715827883", "quarter", std::nullopt},
      {"1", "fortnight", std::nullopt},
      {"1", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Amounts are written as text and parsed into decimals, so large and fractional values reach
    // the function without passing through floating point.
    const auto amount = types::Decimal::from_number_text(c.amount);
    ASSERT_TRUE(amount.has_value()) << c.amount;
    const auto value = duration_from_number(*amount, c.unit);
    if (c.value) {
      ASSERT_TRUE(value.has_value()) << c.amount << " " << c.unit;
      EXPECT_EQ(*value, *c.value) << c.amount << " " << c.unit;
    } else {
      ASSERT_FALSE(value.has_value()) << c.amount << " " << c.unit;
      // An unknown word and an amount out of range give the same message, so the table needs no
      // column for the error.
      EXPECT_EQ(value.error().message(), "Invalid duration unit");
    }
  }
}

}  // namespace
}  // namespace qel::expression
