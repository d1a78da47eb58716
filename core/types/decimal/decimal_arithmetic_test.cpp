/*
 * Runs the five decimal operations over tables of text operands and compares the outcome as text,
 * because value equality would hide a wrong scale or sign. One parameterized test serves the
 * tables: a case names an operator, apply turns it into the member call, and the result or its
 * error text is held against the expected string. Many cases sit where the arithmetic changes
 * path: coefficients past 64 or 96 bits, wide scale gaps, dropped fraction digits, and quotients
 * that need more places. Two plain tests at the end check zero equality and the error texts
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/decimal_test_support.h"

namespace qel::types {
namespace {

using testing::dec;
using testing::shown;

// The order matters: op_name uses the enumerator's number as the index into its table of signs.
enum class Op : std::uint8_t { Add, Subtract, Multiply, Divide, Remainder };

struct ArithmeticCase {
  const char* left;
  Op op;
  const char* right;
  const char* expected;  // display text (scale and sign included) or the error text
};

std::expected<Decimal, DecimalError> apply(const Decimal& left, Op op, const Decimal& right) {
  switch (op) {
    case Op::Add:
      return left.add(right);
    case Op::Subtract:
      return left.subtract(right);
    case Op::Multiply:
      return left.multiply(right);
    case Op::Divide:
      return left.divide(right);
    case Op::Remainder:
      return left.remainder(right);
  }
  // The five cases all return, so only a value outside the enumeration gets here; the error merely
  // gives the function a result on that path.
  return std::unexpected(DecimalError::Overflow);
}

const char* op_name(Op op) {
  constexpr const char* names[] = {"+", "-", "*", "/", "%"};
  return names[static_cast<int>(op)];
}

class ArithmeticTest : public ::testing::TestWithParam<ArithmeticCase> {};

// 1.5 and 1.50 are equal as decimals, and so are 0 and -0, so the check is on the text. The trace
// puts the operation in readable form beside a failure.
TEST_P(ArithmeticTest, GivesValueScaleAndSign) {
  const ArithmeticCase& c = GetParam();
  SCOPED_TRACE(std::string(c.left) + " " + op_name(c.op) + " " + c.right);
  EXPECT_EQ(shown(apply(dec(c.left), c.op, dec(c.right))), c.expected);
}

constexpr const char* max = "79228162514264337593543950335";  // 2^96 - 1
// Coefficient 1 at scale 28, the smallest magnitude above zero; beside a whole number it forces
// the widest scale gap.
constexpr const char* tiny = "0.0000000000000000000000000001";

// A sum is formed exactly at the larger scale and only then cut to 96 bits. For
// 7922816251426433759354395033.4 + 0.051 the exact value has scale 3 and must lose two digits, 5
// and 1; that is more than half, so the last kept digit goes from 4 to 5. With 0.050 it is exactly
// half and the even 4 stays, while an odd 3 goes up to 4. At scale 0 no digit is left to give up,
// so the maximum plus 1 overflows.
INSTANTIATE_TEST_SUITE_P(Add, ArithmeticTest, ::testing::Values(
    ArithmeticCase{"1.5", Op::Add, "1.5", "3.0"},
    // A zero operand gives the other one unchanged, with its own scale and sign.
    ArithmeticCase{"0.00", Op::Add, "1", "1"},
    ArithmeticCase{"1.5", Op::Add, "0.000", "1.5"},
    ArithmeticCase{"0", Op::Add, "-0", "-0"},
    ArithmeticCase{"-0", Op::Add, "0", "0"},
    ArithmeticCase{"-0.0", Op::Add, "2.50", "2.50"},
    ArithmeticCase{"1", Op::Add, tiny, "1.0000000000000000000000000001"},
    ArithmeticCase{"-123.45", Op::Add, "0.005", "-123.445"},
    // A zero sum has no sign and keeps the larger scale.
    ArithmeticCase{"-1.50", Op::Add, "1.5", "0.00"},
    ArithmeticCase{"1", Op::Add, "-1", "0"},
    ArithmeticCase{max, Op::Add, "1", "overflow"},
    ArithmeticCase{"-79228162514264337593543950335", Op::Add, "-1", "overflow"},
    // A 97-bit sum loses fraction digits, rounded half to even on all of them.
    ArithmeticCase{"7922816251426433759354395033.5", Op::Add, "0.1", "7922816251426433759354395034"},
    ArithmeticCase{"79228162514264337593543950334", Op::Add, "0.5", "79228162514264337593543950334"},
    ArithmeticCase{"79228162514264337593543950333", Op::Add, "0.5", "79228162514264337593543950334"},
    ArithmeticCase{"79228162514264337593543950334", Op::Add, "0.6", max},
    ArithmeticCase{"79228162514264337593543950334", Op::Add, "0.4", "79228162514264337593543950334"},
    ArithmeticCase{max, Op::Add, "0.5", "overflow"},  // rounds to 2^96 at scale 0
    ArithmeticCase{"7922816251426433759354395033.4", Op::Add, "0.051", "7922816251426433759354395033.5"},
    ArithmeticCase{"7922816251426433759354395033.4", Op::Add, "0.050", "7922816251426433759354395033.4"},
    ArithmeticCase{"7922816251426433759354395033.3", Op::Add, "0.050", "7922816251426433759354395033.4"},
    ArithmeticCase{"7922816251426433759354395033.5", Op::Add, tiny, "7922816251426433759354395033.5"}));

// Subtraction is addition with the right sign flipped, so it shares the paths of the table above:
// the negative maximum minus 1 adds two negative magnitudes and overflows. Equal operands leave a
// zero that keeps the larger scale and loses its sign, as in -1 - -1.000, where 1000 - 1000 gives
// 0.000.
INSTANTIATE_TEST_SUITE_P(Subtract, ArithmeticTest, ::testing::Values(
    ArithmeticCase{"1.25", Op::Subtract, "0.25", "1.00"},
    ArithmeticCase{"1.5", Op::Subtract, "1.5", "0.0"},
    ArithmeticCase{"0.00", Op::Subtract, "1", "-1"},
    ArithmeticCase{"0", Op::Subtract, "-2.5", "2.5"},
    // A zero left operand gives the right one negated, unless that is zero too.
    ArithmeticCase{"0", Op::Subtract, "0", "0"},
    ArithmeticCase{"0", Op::Subtract, "-0", "-0"},
    ArithmeticCase{"2.50", Op::Subtract, "-0.000", "2.50"},
    ArithmeticCase{max, Op::Subtract, "1", "79228162514264337593543950334"},
    ArithmeticCase{"-79228162514264337593543950335", Op::Subtract, "1", "overflow"},
    ArithmeticCase{"-1", Op::Subtract, "-1.000", "0.000"}));

// Coefficients multiply and scales add, so 0.25 * 0.4 is 100 at scale 3, shown as 0.100 with its
// zeros kept. The maximum times 0.5 does not fit at scale 1; dropping the final 5 leaves an odd
// number, which rounds up to the even one ending in 8. At scale 0 there is nothing to drop, so
// 2^96 overflows.
INSTANTIATE_TEST_SUITE_P(Multiply, ArithmeticTest, ::testing::Values(
    ArithmeticCase{"1.5", Op::Multiply, "2", "3.0"},
    ArithmeticCase{"0.25", Op::Multiply, "0.4", "0.100"},
    ArithmeticCase{"-1.5", Op::Multiply, "2", "-3.0"},
    ArithmeticCase{"-1.5", Op::Multiply, "-2", "3.0"},
    // A zero operand gives 0 of scale 0 without sign.
    ArithmeticCase{"0.00", Op::Multiply, "5", "0"},
    ArithmeticCase{"-2", Op::Multiply, "0", "0"},
    ArithmeticCase{"-2", Op::Multiply, "-0", "0"},
    ArithmeticCase{"4294967296", Op::Multiply, "4294967296", "18446744073709551616"},
    ArithmeticCase{"18446744073709551616", Op::Multiply, "4294967296", "overflow"},  // 2^96
    ArithmeticCase{max, Op::Multiply, "2", "overflow"},
    ArithmeticCase{max, Op::Multiply, "0.5", "39614081257132168796771975168"},
    ArithmeticCase{max, Op::Multiply, "-0.1", "-7922816251426433759354395033.5"},
    // Exact scale 29 to 31: 28 places kept, half to even over everything dropped.
    ArithmeticCase{"0.25", Op::Multiply, "0.000000000000000000000000001", "0.0000000000000000000000000002"},
    ArithmeticCase{"0.35", Op::Multiply, "0.000000000000000000000000001", "0.0000000000000000000000000004"},
    ArithmeticCase{"0.251", Op::Multiply, "0.000000000000000000000000001", "0.0000000000000000000000000003"},
    ArithmeticCase{"0.2500000001", Op::Multiply, "0.000000000000000000000000001", "0.0000000000000000000000000003"},
    ArithmeticCase{"-0.25", Op::Multiply, "0.000000000000000000000000001", "-0.0000000000000000000000000002"},
    // Rounded to a zero coefficient: no sign.
    ArithmeticCase{"-0.000000000000001", Op::Multiply, "0.000000000000001", "0.0000000000000000000000000000"},
    ArithmeticCase{"0.3333333333333333333333333333", Op::Multiply, "3", "0.9999999999999999999999999999"},
    ArithmeticCase{"0.3333333333333333333333333333", Op::Multiply, "0.3333333333333333333333333333",
                   "0.1111111111111111111111111111"},
    ArithmeticCase{"1.2345678901234567890123456789", Op::Multiply, "1.2345678901234567890123456789",
                   "1.5241578753238836750495351563"}));

// 5 / 2 starts as 2 with 1 left over. Nine more digits give 2500000000 at scale 9, and removing
// 10^4, 100 and 10 once each stops at 250 with scale 2, hence 2.50. 12 / 0.4 divides evenly to 3
// at scale -1 and only gains a zero, giving 30. 2147483648 / 0.5 reaches 2^32 * 10^8 at scale 8,
// whose low 32 bits are zero, so the 10^8 step applies.
INSTANTIATE_TEST_SUITE_P(Divide, ArithmeticTest, ::testing::Values(
    ArithmeticCase{"5", Op::Divide, "2", "2.50"},
    ArithmeticCase{"3", Op::Divide, "2", "1.50"},
    ArithmeticCase{"10", Op::Divide, "4", "2.50"},
    ArithmeticCase{"1", Op::Divide, "8", "0.125"},
    ArithmeticCase{"1", Op::Divide, "0.5", "2.0"},
    ArithmeticCase{"6.0", Op::Divide, "3", "2.0"},
    ArithmeticCase{"1.00", Op::Divide, "1", "1.00"},
    ArithmeticCase{"6", Op::Divide, "3", "2"},
    ArithmeticCase{"100", Op::Divide, "4", "25"},
    ArithmeticCase{"12", Op::Divide, "0.4", "30"},
    ArithmeticCase{"1", Op::Divide, "7", "0.1428571428571428571428571429"},
    ArithmeticCase{"1", Op::Divide, "3", "0.3333333333333333333333333333"},
    ArithmeticCase{"2", Op::Divide, "3", "0.6666666666666666666666666667"},
    ArithmeticCase{"-2", Op::Divide, "3", "-0.6666666666666666666666666667"},
    ArithmeticCase{"1", Op::Divide, "0.3", "3.3333333333333333333333333333"},
    ArithmeticCase{"-1", Op::Divide, "8", "-0.125"},
    ArithmeticCase{"-1", Op::Divide, "-8", "0.125"},
    // The zero removal after an extension: 10^8 only while the low 32 bits are zero, then at
    // most one each of 10^4, 100 and 10.
    ArithmeticCase{"1", Op::Divide, "2", "0.50"},
    ArithmeticCase{"3", Op::Divide, "4", "0.75"},
    ArithmeticCase{"1", Op::Divide, "16", "0.0625"},
    ArithmeticCase{"1", Op::Divide, "32", "0.03125"},
    ArithmeticCase{"10", Op::Divide, "0.04", "250"},
    ArithmeticCase{"1", Op::Divide, "0.05", "20"},
    ArithmeticCase{"2147483648", Op::Divide, "0.5", "4294967296"},
    ArithmeticCase{"0.0000000000000000000000001001", Op::Divide, "10", "0.00000000000000000000000001"},
    // Exact quotients keep their natural scale, brought up to 0 when negative.
    ArithmeticCase{"1.000", Op::Divide, "0.5", "2.00"},
    ArithmeticCase{"7.5", Op::Divide, "2.5", "3"},
    ArithmeticCase{"1", Op::Divide, tiny, "10000000000000000000000000000"},
    ArithmeticCase{"10", Op::Divide, tiny, "overflow"},
    ArithmeticCase{max, Op::Divide, "0.1", "overflow"},
    ArithmeticCase{max, Op::Divide, "0.9999999999999999999999999999", "overflow"},
    ArithmeticCase{max, Op::Divide, max, "1"},
    ArithmeticCase{max, Op::Divide, "3", "26409387504754779197847983445"},
    // Rounding up to 2^96 carries into one digit less.
    ArithmeticCase{"55459713759985036315480765235", Op::Divide, "7", "7922816251426433759354395034"},
    // A quotient rounded to zero has no sign.
    ArithmeticCase{"1", Op::Divide, max, "0"},
    ArithmeticCase{"-1", Op::Divide, max, "0"},
    ArithmeticCase{"0", Op::Divide, "5", "0"},
    ArithmeticCase{"-0.00", Op::Divide, "5", "0"},
    ArithmeticCase{"5", Op::Divide, "0", "division by zero"},
    ArithmeticCase{"0", Op::Divide, "0", "division by zero"},
    ArithmeticCase{"5", Op::Divide, "-0.00", "division by zero"}));

// The operands meet at the larger scale, which the result keeps: 5.25 % 1.5 is 525 % 150 = 75 at
// scale 2, and 2 % 3.5 is 20 % 35 = 20 at scale 1. The cases with the divisor 7 at scale 28 go
// through the reduction in nine-digit chunks. With the maximum as divisor of a scale 28 value, the
// scaled divisor leaves 128 bits and the dividend itself is the answer.
INSTANTIATE_TEST_SUITE_P(Remainder, ArithmeticTest, ::testing::Values(
    ArithmeticCase{"7", Op::Remainder, "3", "1"},
    ArithmeticCase{"-7", Op::Remainder, "3", "-1"},
    ArithmeticCase{"7", Op::Remainder, "-3", "1"},
    ArithmeticCase{"-7", Op::Remainder, "-3", "-1"},
    ArithmeticCase{"7.5", Op::Remainder, "2", "1.5"},
    ArithmeticCase{"5.25", Op::Remainder, "1.5", "0.75"},
    ArithmeticCase{"2", Op::Remainder, "3.5", "2.0"},
    ArithmeticCase{"1", Op::Remainder, "0.3", "0.1"},
    ArithmeticCase{"-6", Op::Remainder, "3", "0"},
    ArithmeticCase{"1.00", Op::Remainder, "1", "0.00"},
    ArithmeticCase{"10", Op::Remainder, "0.0000000000000000000000000007", "0.0000000000000000000000000005"},
    ArithmeticCase{"79228162514264337593543950334", Op::Remainder, "0.0000000000000000000000000007",
                   "0.0000000000000000000000000003"},
    ArithmeticCase{"0.0000000000000000000000000007", Op::Remainder, max, "0.0000000000000000000000000007"},
    ArithmeticCase{"0", Op::Remainder, "5", "0"},
    ArithmeticCase{"5", Op::Remainder, "0", "division by zero"}));

// The difference is 0.0 with scale 1 and still equals the default zero of scale 0. Equality
// ignores the sign of a zero, so the flag needs its own check.
TEST(DecimalArithmetic, ZeroResultsEqualZero) {
  // The assertion below must come before the dereferences, which need a held value.
  const auto difference = dec("1.5").subtract(dec("1.5"));
  ASSERT_TRUE(difference);
  EXPECT_EQ(*difference, Decimal());
  EXPECT_FALSE(difference->is_negative());
}

// The arithmetic tables can reach only the first two texts, since none of the five operations
// reports a value out of domain.
TEST(DecimalArithmetic, ErrorTexts) {
  EXPECT_EQ(decimal_error_text(DecimalError::Overflow), "overflow");
  EXPECT_EQ(decimal_error_text(DecimalError::DivisionByZero), "division by zero");
  EXPECT_EQ(decimal_error_text(DecimalError::OutOfDomain), "out of domain");
}

}  // namespace
}  // namespace qel::types
