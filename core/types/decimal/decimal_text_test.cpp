/*
 * Checks how number texts are read and how decimals are written as display text and as JSON
 * numbers. The reading tables pass text to from_number_text, which tries the plain form and then
 * the scientific one, and compare the outcome with exact strings or a refusal. A random test
 * covers malformed input by checking what must hold for whatever is accepted. The output tests
 * build their values through dec instead, because the readers themselves never give a negative
 * zero.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/decimal_test_support.h"

namespace qel::types {
namespace {

using testing::dec;

// nullptr: not readable.
struct ReadCase {
  const char* text;
  const char* display;
  // A null here beside a display text leaves the JSON form of that row unchecked.
  const char* json;
};

// Turns a refusal into ordinary text, so both outcomes compare as strings and a mismatch prints
// what was read.
std::string reading_of(const std::optional<Decimal>& value) {
  return value ? value->display_text() : "not readable";
}

class NumberTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NumberTextTest, ReadsExactlyOrRefuses) {
  const ReadCase& c = GetParam();
  SCOPED_TRACE(c.text);
  const auto value = Decimal::from_number_text(c.text);
  EXPECT_EQ(reading_of(value), c.display ? c.display : "not readable");
  if (value && c.json) {
    EXPECT_EQ(value->json_number_text(), c.json);
    // The reader clears the sign of a zero, so "-0.0" must come back as plain 0.0.
    EXPECT_FALSE(value->is_zero() && value->is_negative());
  }
}

// A 29th fraction digit is refused even when it is zero, because the scale limit is tested before
// the digit's value counts. Leading zeros in the integer part are free: they leave the coefficient
// at 0, so 37 of them before a 1 still read as 1. The integer limit lies between the texts ending
// in 335 and 336, that is at 2^96.
INSTANTIATE_TEST_SUITE_P(PlainForm, NumberTextTest, ::testing::Values(
    ReadCase{"0", "0", "0"},
    ReadCase{"42", "42", "42"},
    ReadCase{"-42", "-42", "-42"},
    ReadCase{"1.50", "1.50", "1.5"},
    ReadCase{"007.50", "7.50", "7.5"},
    ReadCase{"79228162514264337593543950335", "79228162514264337593543950335", "79228162514264337593543950335"},
    ReadCase{"-79228162514264337593543950335", "-79228162514264337593543950335", "-79228162514264337593543950335"},
    ReadCase{"79228162514264337593543950336", nullptr, nullptr},
    ReadCase{"79228162514264337593543950335.9", nullptr, nullptr},
    ReadCase{"7.9228162514264337593543950335", "7.9228162514264337593543950335", "7.9228162514264337593543950335"},
    ReadCase{"7.9228162514264337593543950336", nullptr, nullptr},
    ReadCase{"0.1234567890123456789012345678", "0.1234567890123456789012345678", "0.1234567890123456789012345678"},
    ReadCase{"0.12345678901234567890123456789", nullptr, nullptr},
    ReadCase{"0.10000000000000000000000000000", nullptr, nullptr},
    ReadCase{"0.00000000000000000000000000001", nullptr, nullptr},
    ReadCase{"00000000000000000000000000000000000001", "1", "1"},
    ReadCase{"-0", "0", "0"},
    ReadCase{"-0.0", "0.0", "0"},
    ReadCase{"", nullptr, nullptr},
    ReadCase{"-", nullptr, nullptr},
    ReadCase{".", nullptr, nullptr},
    ReadCase{"1.", nullptr, nullptr},
    ReadCase{".5", nullptr, nullptr},
    ReadCase{"+1", nullptr, nullptr},
    ReadCase{"--1", nullptr, nullptr},
    ReadCase{"1.5.5", nullptr, nullptr},
    ReadCase{" 1", nullptr, nullptr},
    ReadCase{"1 ", nullptr, nullptr},
    ReadCase{"1_000", nullptr, nullptr},
    ReadCase{"0x10", nullptr, nullptr},
    ReadCase{"NaN", nullptr, nullptr},
    ReadCase{"Infinity", nullptr, nullptr},
    ReadCase{"1,5", nullptr, nullptr}));

// The exponent moves the scale first and multiplies only for what is left: 1.500e2 has scale 3 and
// becomes 150.0, while 1.5e2 uses up its one place and multiplies 15 by 10. The base must fit
// before the exponent applies, so 2^96 with e-1 is refused although the quotient would fit. In the
// carry row, 2^96 - 1 at scale 28 rounds up to 2^96 and is stored as 7922816251426433759354395034
// at scale 27. An exponent above 28 is refused even on a zero.
INSTANTIATE_TEST_SUITE_P(ScientificForm, NumberTextTest, ::testing::Values(
    ReadCase{"1E+3", "1000", "1000"},
    ReadCase{"1e3", "1000", "1000"},
    ReadCase{"1e+3", "1000", "1000"},
    ReadCase{"12e-1", "1.2", "1.2"},
    ReadCase{"1.50e-2", "0.0150", "0.015"},
    ReadCase{"1.500e2", "150.0", "150"},
    ReadCase{"1.5e2", "150", "150"},
    ReadCase{"1e-0", "1", "1"},
    ReadCase{"1e0000000000000000000000000003", "1000", "1000"},
    // The base is rounded on the first fraction digit that does not fit, half away from zero.
    ReadCase{"0.12345678901234567890123456789e0", "0.1234567890123456789012345679", nullptr},
    ReadCase{"0.12345678901234567890123456784999e0", "0.1234567890123456789012345678", nullptr},
    ReadCase{"-0.12345678901234567890123456789e0", "-0.1234567890123456789012345679", nullptr},
    ReadCase{"1.99999999999999999999999999999999e0", "2.0000000000000000000000000000", "2"},
    ReadCase{"9.99999999999999999999999999999e0", "10.000000000000000000000000000", "10"},
    // Rounding that carries to 2^96 keeps 2^96 / 10 at one digit less, and fails at scale 0.
    ReadCase{"7.92281625142643375935439503355e0", "7.922816251426433759354395034", nullptr},
    ReadCase{"-7.92281625142643375935439503355e0", "-7.922816251426433759354395034", nullptr},
    ReadCase{"79228162514264337593543950335.5e0", nullptr, nullptr},
    ReadCase{"79228162514264337593543950335.4e0", "79228162514264337593543950335", nullptr},
    ReadCase{"79228162514264337593543950336e0", nullptr, nullptr},
    ReadCase{"79228162514264337593543950336e-1", nullptr, nullptr},
    ReadCase{"1.00000000000000000000000000001e5", "100000.00000000000000000000000", "100000"},
    // Exponent bounds.
    ReadCase{"1e-28", "0.0000000000000000000000000001", "0.0000000000000000000000000001"},
    ReadCase{"1e-29", nullptr, nullptr},
    ReadCase{"0.1e-28", nullptr, nullptr},
    ReadCase{"1.234e-26", nullptr, nullptr},
    ReadCase{"0.0000000000000000000000000001e28", "1", "1"},
    ReadCase{"1e28", "10000000000000000000000000000", "10000000000000000000000000000"},
    ReadCase{"7e28", "70000000000000000000000000000", "70000000000000000000000000000"},
    ReadCase{"8e28", nullptr, nullptr},
    ReadCase{"1e29", nullptr, nullptr},
    ReadCase{"0e29", nullptr, nullptr},
    ReadCase{"0e28", "0", "0"},
    ReadCase{"1e99999999999999999999999", nullptr, nullptr},
    ReadCase{"-0e5", "0", "0"},
    ReadCase{"-0.0e1", "0", "0"},
    ReadCase{"e5", nullptr, nullptr},
    ReadCase{"1e", nullptr, nullptr},
    ReadCase{"1e+", nullptr, nullptr},
    ReadCase{"1e-", nullptr, nullptr},
    ReadCase{"1e5e5", nullptr, nullptr},
    ReadCase{"1e1.5", nullptr, nullptr},
    ReadCase{"1.e5", nullptr, nullptr},
    ReadCase{".1e5", nullptr, nullptr},
    ReadCase{"+1e5", nullptr, nullptr},
    ReadCase{"1e 5", nullptr, nullptr},
    ReadCase{"1.00000000000000000000000000001x1e0", nullptr, nullptr}));

// Calls the two readers directly, since from_number_text would hide which of them accepted a text.
TEST(NumberText, EachFormAlone) {
  EXPECT_FALSE(Decimal::from_plain_text("1e3"));
  EXPECT_EQ(reading_of(Decimal::from_plain_text("1.50")), "1.50");
  EXPECT_FALSE(Decimal::from_scientific_text("1.5"));
  EXPECT_EQ(reading_of(Decimal::from_scientific_text("15e-1")), "1.5");
  // The scientific form reads what the plain form refuses only with an exponent.
  EXPECT_FALSE(Decimal::from_scientific_text("0.12345678901234567890123456789"));
}

// Any bytes give a value or none; this runs the readers over random short texts.
TEST(NumberText, ArbitraryBytesNeverFail) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  // Mostly characters that occur in numbers, so that some texts are accepted; the last byte is
  // outside ASCII and is negative where char is signed.
  const std::string alphabet = "0123456789.-+eE x\xff";
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 39, which covers the empty text and ones longer than the 29 digits a
    // coefficient can have.
    std::string text(random() % 40, '0');
    for (char& ch : text) ch = alphabet[random() % alphabet.size()];
    const auto value = Decimal::from_number_text(text);
    // A refusal is a valid outcome; an accepted value must still respect the scale limit and carry
    // no sign on a zero.
    if (value) {
      EXPECT_LE(value->scale(), Decimal::max_scale) << text;
      EXPECT_FALSE(value->is_zero() && value->is_negative()) << text;
    }
  }
}

// display and json are both required here, unlike in the reading table.
struct OutputCase {
  const char* number;  // read with the negative zero of the test helper
  const char* display;
  const char* json;
};

class NumberOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(NumberOutputTest, DisplayKeepsTheScaleAndJsonStripsIt) {
  const OutputCase& c = GetParam();
  const Decimal value = dec(c.number);
  EXPECT_EQ(value.display_text(), c.display);
  EXPECT_EQ(value.json_number_text(), c.json);
  // Starting with a character already in the string shows that both append methods add to the text
  // and do not replace it.
  std::string appended = "x";
  value.append_display_text(appended);
  value.append_json_number(appended);
  EXPECT_EQ(appended, std::string("x") + c.display + c.json);
}

// 18446744073709551616 is 2^64, the first coefficient written in two parts: 1, then 19 digits. The
// row with nine fraction zeros has coefficient 10^28, whose lower part is 0 and must be padded to
// 19 zeros or the number would shrink. JSON drops trailing zeros of the fraction only, so 100
// stays 100, and it writes a negative zero as 0.
INSTANTIATE_TEST_SUITE_P(Forms, NumberOutputTest, ::testing::Values(
    OutputCase{"1.50", "1.50", "1.5"},
    OutputCase{"2.50", "2.50", "2.5"},
    OutputCase{"100", "100", "100"},
    OutputCase{"1000", "1000", "1000"},
    OutputCase{"0.050", "0.050", "0.05"},
    OutputCase{"0.05", "0.05", "0.05"},
    OutputCase{"-2.500", "-2.500", "-2.5"},
    OutputCase{"0.000", "0.000", "0"},
    OutputCase{"-0.00", "-0.00", "0"},
    OutputCase{"-0", "-0", "0"},
    OutputCase{"0.0000000000000000000000000001", "0.0000000000000000000000000001", "0.0000000000000000000000000001"},
    OutputCase{"-0.0000000000000000000000000001", "-0.0000000000000000000000000001", "-0.0000000000000000000000000001"},
    OutputCase{"79228162514264337593543950335", "79228162514264337593543950335", "79228162514264337593543950335"},
    OutputCase{"7.9228162514264337593543950335", "7.9228162514264337593543950335", "7.9228162514264337593543950335"},
    OutputCase{"18446744073709551616", "18446744073709551616", "18446744073709551616"},
    OutputCase{"10000000000000000000.000000000", "10000000000000000000.000000000", "10000000000000000000"},
    OutputCase{"123.4500", "123.4500", "123.45"}));

// A default decimal must be a zero of scale 0 without a sign, since the display text would reveal
// either.
TEST(NumberOutput, DefaultZero) {
  EXPECT_EQ(Decimal().display_text(), "0");
  EXPECT_EQ(Decimal().json_number_text(), "0");
}

}  // namespace
}  // namespace qel::types
