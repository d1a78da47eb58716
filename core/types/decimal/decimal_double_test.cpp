/*
 * Checks the conversions between double and decimal in both directions. The first table compares
 * text, which pins digits, scale and sign at once; the second compares doubles with no tolerance,
 * because the last bit is part of the expected behaviour. The final test chains both conversions
 * and expects short decimals to come back unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/decimal_test_support.h"

namespace qel::types {
namespace {

using testing::dec;

struct FromDoubleCase {
  double value;
  const char* expected;  // nullptr: not convertible
};

class FromDoubleTest : public ::testing::TestWithParam<FromDoubleCase> {};

TEST_P(FromDoubleTest, DropsTheBinaryNoise) {
  const FromDoubleCase& c = GetParam();
  SCOPED_TRACE(c.value);
  const auto converted = Decimal::from_double(c.value);
  // An empty result and a null expectation both become "none", so a value that converts when it
  // should not fails here like a wrong digit would.
  EXPECT_EQ(converted ? converted->display_text() : "none", c.expected ? c.expected : "none");
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// Places are dropped until the coefficient is below 2^52 = 4503599627370496, which is why thirds
// differ in length: 3333333333333333 is below it and keeps 16 digits, while 6666666666666666 is
// not and rounds up to 666666666666667. Whole numbers have scale 0, so no digit of 1e25 is
// dropped.
INSTANTIATE_TEST_SUITE_P(Values, FromDoubleTest, ::testing::Values(
    FromDoubleCase{0.1, "0.1"},
    FromDoubleCase{0.1 + 0.2, "0.3"},
    FromDoubleCase{1.0 / 3, "0.3333333333333333"},
    FromDoubleCase{2.0 / 3, "0.666666666666667"},
    FromDoubleCase{1 - 1.0 / 3, "0.666666666666667"},
    FromDoubleCase{1 - 2.0 / 3, "0.3333333333333334"},
    FromDoubleCase{1 - 3.0 / 7, "0.571428571428571"},
    FromDoubleCase{1 - 1.0 / 5, "0.8"},
    FromDoubleCase{1.5, "1.5"},
    FromDoubleCase{-2.5, "-2.5"},
    FromDoubleCase{123.456, "123.456"},
    FromDoubleCase{1.0, "1"},
    FromDoubleCase{2147483648.0, "2147483648"},
    // Integral doubles below 2^96 convert exactly.
    FromDoubleCase{1e25, "10000000000000000905969664"},
    FromDoubleCase{0x1p95, "39614081257132168796771975168"},
    FromDoubleCase{0x1.fffffffffffffp95, "79228162514264328797450928128"},
    FromDoubleCase{0x1p96, nullptr},
    FromDoubleCase{-0x1p96, nullptr},
    FromDoubleCase{1e300, nullptr},
    FromDoubleCase{std::numeric_limits<double>::quiet_NaN(), nullptr},
    FromDoubleCase{infinity, nullptr},
    FromDoubleCase{-infinity, nullptr},
    // Zeros, vanishing values and the smallest places.
    FromDoubleCase{0.0, "0"},
    FromDoubleCase{-0.0, "0"},
    FromDoubleCase{5e-324, "0"},
    FromDoubleCase{-1e-40, "0"},
    FromDoubleCase{1e-28, "0.0000000000000000000000000001"},
    FromDoubleCase{1e-10, "0.0000000001"}));

struct ToDoubleCase {
  const char* number;  // read with the negative zero of the test helper
  double expected;
};

class ToDoubleTest : public ::testing::TestWithParam<ToDoubleCase> {};

// Integer part and fraction are converted apart and the sum is rounded at the scale in double
// arithmetic; that is usually, not always, the nearest double (28 threes land one unit above 1/3).
TEST_P(ToDoubleTest, ConvertsPartsThenRoundsAtTheScale) {
  const ToDoubleCase& c = GetParam();
  SCOPED_TRACE(c.number);
  const double converted = dec(c.number).to_double();
  EXPECT_EQ(converted, c.expected);
  // -0.0 == 0.0 holds for doubles, so the check above would miss a lost sign of zero.
  EXPECT_EQ(std::signbit(converted), std::signbit(c.expected));
}

// 1.10 splits into 1 and 10/100; the sum times 100 rounds to 110, and 110/100 gives 1.1. The
// largest decimal, 2^96 - 1, has no double of its own and becomes 2^96, a value from_double
// rejects.
INSTANTIATE_TEST_SUITE_P(Values, ToDoubleTest, ::testing::Values(
    ToDoubleCase{"1.10", 1.1},
    ToDoubleCase{"0.1", 0.1},
    ToDoubleCase{"-2.5", -2.5},
    ToDoubleCase{"2147483647", 2147483647.0},
    ToDoubleCase{"0.3333333333333333333333333333", 0x1.5555555555556p-2},
    ToDoubleCase{"0.3333333333333333", 1.0 / 3},
    ToDoubleCase{"123.456", 123.456},
    ToDoubleCase{"79228162514264337593543950335", 0x1p96},
    ToDoubleCase{"0.0000000000000000000000000001", 0x1.fb0f6be50601ap-94},
    ToDoubleCase{"2.000", 2.0},
    ToDoubleCase{"0", 0.0},
    ToDoubleCase{"-0", -0.0}));

// The texts have no trailing zeros because from_double strips them: 1.10 would come back as 1.1.
// Their few digits also keep the coefficients far below 2^52.
TEST(DecimalDouble, ShortDecimalsSurviveTheRoundTrip) {
  for (const char* text : {"0.1", "1.1", "3.14159", "-273.15", "1234567.891", "0.000001"}) {
    const auto back = Decimal::from_double(dec(text).to_double());
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->display_text(), text);
  }
}

}  // namespace
}  // namespace qel::types
