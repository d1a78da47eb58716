/*
 * Checks ln, exp and pow against expected digits and against each other. The function and power
 * tables compare the text made by shown, so results and errors such as "overflow" share one column
 * and the scale of a result counts too. Between them sits a test that applies exp to ln and allows
 * a small relative error, since the logarithm is already rounded. The power rows cover the routes
 * through pow: shortcuts, repeated squaring, and the exponential of a scaled logarithm.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/decimal_test_support.h"

namespace qel::types {
namespace {

using testing::dec;
using testing::shown;

// Lets ln and exp share one fixture and one test body; the instantiation name keeps their rows
// apart in the test output.
enum class Function : std::uint8_t { Ln, Exp };

struct FunctionCase {
  Function function;
  const char* argument;
  const char* expected;  // the correctly rounded value, or the error text
};

class FunctionTest : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(FunctionTest, RoundsTheExactValue) {
  const FunctionCase& c = GetParam();
  SCOPED_TRACE(std::string(c.function == Function::Ln ? "ln " : "exp ") + c.argument);
  const Decimal x = dec(c.argument);
  EXPECT_EQ(shown(c.function == Function::Ln ? x.ln() : x.exp()), c.expected);
}

// Expected values: the true value rounded half to even at the most places that fit.
INSTANTIATE_TEST_SUITE_P(Ln, FunctionTest, ::testing::Values(
    FunctionCase{Function::Ln, "2", "0.6931471805599453094172321215"},
    FunctionCase{Function::Ln, "10", "2.3025850929940456840179914547"},
    FunctionCase{Function::Ln, "0.5", "-0.6931471805599453094172321215"},
    FunctionCase{Function::Ln, "3.14159", "1.1447290411851783812164125804"},
    FunctionCase{Function::Ln, "1", "0"},
    FunctionCase{Function::Ln, "1.000", "0"},
    FunctionCase{Function::Ln, "1.0000000000000000000000000001", "0.0000000000000000000000000001"},
    FunctionCase{Function::Ln, "0.0000000000000000000000000001", "-64.472382603833279152503760731"},
    FunctionCase{Function::Ln, "79228162514264337593543950335", "66.54212933375474970405428366"},
    FunctionCase{Function::Ln, "0", "out of domain"},
    FunctionCase{Function::Ln, "-0", "out of domain"},
    FunctionCase{Function::Ln, "-1", "out of domain"}));

// The edges follow from ln(2^96), about 66.542: e^66.54 still fits at scale 0, and e^66.55 is
// computed but then finds no scale that fits. From 67 on the fixed point is skipped, so 1000
// overflows and -1000 gives 0 directly. At the low end e^-64 is about 1.6e-28 and rounds to 2 in
// the last place, while e^-65.2 is below half of that place.
INSTANTIATE_TEST_SUITE_P(Exp, FunctionTest, ::testing::Values(
    FunctionCase{Function::Exp, "1", "2.7182818284590452353602874714"},
    FunctionCase{Function::Exp, "-1", "0.3678794411714423215955237702"},
    FunctionCase{Function::Exp, "0", "1"},
    FunctionCase{Function::Exp, "0.0000000000000000000000000001", "1.0000000000000000000000000001"},
    FunctionCase{Function::Exp, "0.6931471805599453094172321215", "2.0000000000000000000000000001"},
    FunctionCase{Function::Exp, "66", "46071866343312915426773184428"},
    FunctionCase{Function::Exp, "66.54", "79059638798788584952064873905"},
    FunctionCase{Function::Exp, "66.55", "overflow"},
    FunctionCase{Function::Exp, "1000", "overflow"},
    FunctionCase{Function::Exp, "-64", "0.0000000000000000000000000002"},
    FunctionCase{Function::Exp, "-65.2", "0"},
    FunctionCase{Function::Exp, "-1000", "0"}));

TEST(DecimalMath, ExpUndoesLn) {
  for (const char* text : {"0.001", "0.5", "1.5", "2", "3", "12.345", "1000", "123456789.123456789"}) {
    SCOPED_TRACE(text);
    const Decimal x = dec(text);
    const auto log = x.ln();
    ASSERT_TRUE(log);
    const auto back = log->exp();
    ASSERT_TRUE(back);
    // ln x has 28 places, so e^(ln x) carries a relative error of at most about 10^-28.
    const auto difference = back->subtract(x);
    ASSERT_TRUE(difference);
    // The absolute value comes first: a result that is too small would otherwise give a negative
    // ratio and pass the upper bound whatever its size. Dividing by x is needed because an error
    // in the logarithm scales the result instead of shifting it.
    const auto relative = difference->abs().divide(x);
    ASSERT_TRUE(relative);
    EXPECT_LT(*relative, dec("1e-26")) << back->display_text();
  }
}

struct PowerCase {
  const char* base;
  const char* exponent;
  const char* expected;
};

class PowerTest : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerTest, FollowsTheExponentSteps) {
  const PowerCase& c = GetParam();
  SCOPED_TRACE(std::string(c.base) + " ^ " + c.exponent);
  EXPECT_EQ(shown(dec(c.base).pow(dec(c.exponent))), c.expected);
}

// For 2^95 the last square needed is 2^64; squaring once more would give 2^128 and overflow, so
// the loop must return before that. A negative exponent inverts the finished power, so 2^-200
// overflows at 2^200 and does not become 0. 10.00 is normalized first and takes the integer route,
// whose largest exponent is 4294967295. The cube root of -8 misses -2 because the exponent lies
// just below 1/3: the magnitude is about 2 - 1.4e-28, which rounds to 2 - 1e-28.
INSTANTIATE_TEST_SUITE_P(Values, PowerTest, ::testing::Values(
    // The shortcuts, in their order.
    PowerCase{"0", "0", "1"},
    PowerCase{"5.50", "-0", "1"},
    PowerCase{"0", "-1", "0"},
    PowerCase{"0.00", "2.5", "0"},
    PowerCase{"1.00", "12.5", "1"},
    PowerCase{"1.50", "1", "1.50"},
    PowerCase{"1.50", "1.000", "1.50"},
    // Integral exponents multiply exactly.
    PowerCase{"2", "10", "1024"},
    PowerCase{"2", "10.00", "1024"},
    PowerCase{"2", "-1", "0.50"},  // 1 / 2 by the division's scale rule; equal to 0.5
    PowerCase{"10", "-2", "0.01"},
    PowerCase{"1.5", "2", "2.25"},
    PowerCase{"-2", "3", "-8"},
    PowerCase{"-2", "4", "16"},
    // Squares round to a zero of scale 28; the next product with a zero is a plain 0.
    PowerCase{"0.5", "200", "0"},
    PowerCase{"2", "-200", "overflow"},
    PowerCase{"2", "96", "overflow"},
    PowerCase{"2", "95", "39614081257132168796771975168"},
    PowerCase{"2", "4294967295", "overflow"},
    PowerCase{"2", "4294967296", "overflow"},  // needs 33 bits
    PowerCase{"0.5", "4294967295", "0"},
    PowerCase{"-1", "4294967295", "-1"},
    // Fractional exponents: e^(y · ln|x|) with the sign of x.
    PowerCase{"4", "0.5", "2"},
    PowerCase{"2", "0.5", "1.4142135623730950488016887242"},
    PowerCase{"1.5", "2.5", "2.755675960631075360471944584"},
    PowerCase{"10", "-0.5", "0.3162277660168379331998893544"},
    PowerCase{"-8", "0.3333333333333333333333333333", "-1.9999999999999999999999999999"},
    PowerCase{"79228162514264337593543950335", "0.5", "281474976710656"},
    PowerCase{"1.0000000000000000000000000001", "1000000000000000000000000000.5",
              "1.1051709180756476248117078265"},
    PowerCase{"10", "66.5", "overflow"},
    PowerCase{"10", "-66.5", "0"}));

}  // namespace
}  // namespace qel::types
