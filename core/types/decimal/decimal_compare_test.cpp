/*
 * Pins down how decimals compare, what the representation accepts and what the simple value
 * operations return. The ordering table goes through one parameterized body that reads both texts
 * and compares them in both directions. Since 1 equals 1.00 and 0 equals -0, an equality check
 * cannot see the scale or the sign of zero, so the later tests read these through accessors or
 * display_text. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <compare>
#include <string>
#include <type_traits>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/decimal_test_support.h"

namespace qel::types {
namespace {

using testing::dec;

struct OrderCase {
  const char* left;
  const char* right;
  int expected;  // -1 less, 0 equal, 1 greater
};

class OrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, ComparesByValueInBothDirections) {
  const OrderCase& c = GetParam();
  SCOPED_TRACE(std::string(c.left) + " <=> " + c.right);
  const Decimal left = dec(c.left);
  const Decimal right = dec(c.right);
  // Just the sign of c.expected counts; strong_ordering has no conversion from int, hence the
  // mapping.
  const auto expected = c.expected < 0   ? std::strong_ordering::less
                        : c.expected > 0 ? std::strong_ordering::greater
                                         : std::strong_ordering::equal;
  EXPECT_EQ(left <=> right, expected);
  // 0 <=> expected turns less into greater and leaves equal alone, so a pair needs to be listed in
  // one direction only.
  EXPECT_EQ(right <=> left, 0 <=> expected);
  EXPECT_EQ(left == right, c.expected == 0);
}

// Some rows leave the coefficient range once scales are aligned: 7.922816251426433759354395034 at
// scale 28 needs the coefficient 79228162514264337593543950340, five above the largest one. Others
// pair one coefficient with two scales, so comparing raw coefficients would call them equal.
INSTANTIATE_TEST_SUITE_P(Values, OrderTest, ::testing::Values(
    OrderCase{"1", "1.00", 0},
    OrderCase{"1.0", "1", 0},
    OrderCase{"0", "-0", 0},
    OrderCase{"-0.000", "0.0", 0},
    OrderCase{"-1", "0", -1},
    OrderCase{"-1", "-0", -1},
    OrderCase{"-0", "0.0000000000000000000000000001", -1},
    OrderCase{"-2", "-1", -1},
    OrderCase{"-1.5", "-1.49", -1},
    OrderCase{"1.5", "1.49", 1},
    OrderCase{"2.50", "2.5", 0},
    OrderCase{"0.0000000000000000000000000001", "0", 1},
    OrderCase{"79228162514264337593543950335", "7922816251426433759354395033.5", 1},
    OrderCase{"7.9228162514264337593543950335", "7.922816251426433759354395034", -1},
    OrderCase{"-79228162514264337593543950335", "-7.9228162514264337593543950335", -1},
    OrderCase{"10000000000000000000000000000", "1.0000000000000000000000000000", 1},
    OrderCase{"5", "5.0000000000000000000000000000", 0}));

TEST(DecimalValue, LayoutAndDefault) {
  static_assert(sizeof(Decimal) == 16);
  static_assert(std::is_trivially_copyable_v<Decimal>);
  constexpr Decimal zero;
  EXPECT_TRUE(zero.is_zero());
  EXPECT_EQ(zero.scale(), 0u);
  EXPECT_FALSE(zero.is_negative());
}

TEST(DecimalValue, PartsAndLimits) {
  const auto largest = Decimal::from_parts(Decimal::coefficient_limit - 1, 28, true);
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->coefficient(), Decimal::coefficient_limit - 1);
  EXPECT_EQ(largest->scale(), 28u);
  EXPECT_TRUE(largest->is_negative());
  // Coefficient and scale each go one past their limit while the other stays valid, so each
  // rejection has a single cause.
  EXPECT_FALSE(Decimal::from_parts(Decimal::coefficient_limit, 0, false));
  EXPECT_FALSE(Decimal::from_parts(1, 29, false));
  const auto negative_zero = Decimal::from_parts(0, 2, true);
  ASSERT_TRUE(negative_zero);
  EXPECT_TRUE(negative_zero->is_zero());
  EXPECT_TRUE(negative_zero->is_negative());
}

TEST(DecimalValue, FromIntegers) {
  // The magnitude of INT64_MIN is 2^63, one more than int64_t holds, so a plain signed negation
  // would overflow.
  EXPECT_EQ(Decimal::from_int64(INT64_MIN).display_text(), "-9223372036854775808");
  EXPECT_EQ(Decimal::from_int64(INT64_MAX).display_text(), "9223372036854775807");
  EXPECT_EQ(Decimal::from_int64(-1).display_text(), "-1");
  EXPECT_EQ(Decimal::from_int64(0).display_text(), "0");
  EXPECT_EQ(Decimal::from_uint64(UINT64_MAX).display_text(), "18446744073709551615");
}

TEST(DecimalValue, NegateFlipsTheSignAlsoOfZero) {
  EXPECT_EQ(Decimal().negated().display_text(), "-0");
  EXPECT_EQ(Decimal().negated().negated().display_text(), "0");
  EXPECT_EQ(dec("-5").negated().display_text(), "5");
  EXPECT_EQ(dec("2.50").negated().display_text(), "-2.50");
}

TEST(DecimalValue, AbsNormalizedAndIntegerTest) {
  EXPECT_EQ(dec("-1.50").abs().display_text(), "1.50");
  EXPECT_EQ(dec("-0").abs().display_text(), "0");
  EXPECT_EQ(dec("1.500").normalized().display_text(), "1.5");
  // Normalizing removes fraction zeros only: 1000 has scale 0 and no place to drop, while 1.500
  // goes from 1500 at scale 3 to 15 at scale 1.
  EXPECT_EQ(dec("1000").normalized().display_text(), "1000");
  EXPECT_EQ(dec("0.000").normalized().display_text(), "0");
  EXPECT_EQ(dec("-0.00").normalized().display_text(), "-0");
  EXPECT_TRUE(dec("1.00").is_integer());
  EXPECT_TRUE(dec("7").is_integer());
  EXPECT_FALSE(dec("1.01").is_integer());
}

}  // namespace
}  // namespace qel::types
