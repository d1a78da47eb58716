/*
 * Checks rounding, truncation, floor, ceiling and integer conversion through tables of number
 * texts. Each row's text becomes a decimal through dec, which keeps the minus sign on a zero, and
 * then goes through the operation under test. Decimal results are compared as display text, so a
 * wrong scale or a lost sign fails even when the numeric value is right. Integer results are
 * compared as optionals, where an empty one means the conversion was refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/types/decimal/decimal.h"
#include "core/types/decimal/decimal_test_support.h"

namespace qel::types {
namespace {

using testing::dec;

// expected is exact display text: "0.00" and "0" are different results, as are "-0" and "0".
struct RoundCase {
  const char* value;
  std::uint32_t places;
  RoundingMode mode;
  const char* expected;
};

class RoundTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, KeepsPlacesWithTheMode) {
  const RoundCase& c = GetParam();
  // The trace names the row in a failure message, with the mode shown as its underlying number.
  SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places) + " places, mode " +
               std::to_string(static_cast<int>(c.mode)));
  EXPECT_EQ(dec(c.value).rounded(c.places, c.mode).display_text(), c.expected);
}

using enum RoundingMode;

// For 1.005 to 2 places, coefficient 1005 splits by 10 into kept 100 and dropped 5, exactly half,
// so the result is 1.01. The last row starts from the largest coefficient, 2^96 - 1, and checks
// that the increment still fits after a digit is dropped.
INSTANTIATE_TEST_SUITE_P(HalfAwayFromZero, RoundTest, ::testing::Values(
    RoundCase{"2.5", 0, HalfAwayFromZero, "3"},
    RoundCase{"-2.5", 0, HalfAwayFromZero, "-3"},
    RoundCase{"2.4999", 0, HalfAwayFromZero, "2"},
    RoundCase{"1.005", 2, HalfAwayFromZero, "1.01"},
    RoundCase{"1.25", 1, HalfAwayFromZero, "1.3"},
    RoundCase{"123.456", 1, HalfAwayFromZero, "123.5"},
    RoundCase{"1.5", 3, HalfAwayFromZero, "1.5"},  // no zeros are added
    RoundCase{"-0.4", 0, HalfAwayFromZero, "0"},
    RoundCase{"-0.001", 2, HalfAwayFromZero, "0.00"},
    RoundCase{"-0.00", 1, HalfAwayFromZero, "0.0"},
    RoundCase{"7922816251426433759354395033.5", 0, HalfAwayFromZero, "7922816251426433759354395034"}));

INSTANTIATE_TEST_SUITE_P(HalfEven, RoundTest, ::testing::Values(
    RoundCase{"2.5", 0, HalfEven, "2"},
    RoundCase{"3.5", 0, HalfEven, "4"},
    RoundCase{"0.5", 0, HalfEven, "0"},
    RoundCase{"-2.5", 0, HalfEven, "-2"},
    RoundCase{"-3.5", 0, HalfEven, "-4"},
    RoundCase{"2.51", 0, HalfEven, "3"},
    RoundCase{"2.500000000000000000000000001", 0, HalfEven, "3"},
    RoundCase{"1.25", 1, HalfEven, "1.2"},
    RoundCase{"-0.4", 0, HalfEven, "0"},
    // Nothing to drop: a negative zero stays; dropping digits never leaves one.
    RoundCase{"-0", 0, HalfEven, "-0"},
    RoundCase{"-0.0", 0, HalfEven, "0"}));

INSTANTIATE_TEST_SUITE_P(Directed, RoundTest, ::testing::Values(
    RoundCase{"1.57", 0, TowardZero, "1"},
    RoundCase{"-1.57", 1, TowardZero, "-1.5"},
    RoundCase{"-0.001", 2, TowardZero, "-0.00"},
    RoundCase{"-0.5", 0, Floor, "-1"},
    RoundCase{"-1.5", 0, Floor, "-2"},
    RoundCase{"1.5", 0, Floor, "1"},
    RoundCase{"-1.00", 0, Floor, "-1"},
    RoundCase{"-0.0", 0, Floor, "-0"},
    RoundCase{"-0.5", 0, Ceiling, "-0"},
    RoundCase{"0.5", 0, Ceiling, "1"},
    RoundCase{"1.2", 0, Ceiling, "2"},
    RoundCase{"-1.5", 0, Ceiling, "-1"},
    RoundCase{"0.0", 0, Ceiling, "0"},
    RoundCase{"7922816251426433759354395033.5", 0, Ceiling, "7922816251426433759354395034"}));

// One input with the result expected from a single operation. The tests pair two of these, floor
// first and ceiling second.
struct UnaryCase {
  const char* value;
  const char* expected;
};

class FloorCeilTest : public ::testing::TestWithParam<std::pair<UnaryCase, UnaryCase>> {};

TEST_P(FloorCeilTest, GiveScaleZero) {
  const auto& [floor_case, ceil_case] = GetParam();
  EXPECT_EQ(dec(floor_case.value).floor().display_text(), floor_case.expected) << floor_case.value;
  EXPECT_EQ(dec(ceil_case.value).ceil().display_text(), ceil_case.expected) << ceil_case.value;
}

// The rows 7 and 2.000 have no nonzero fraction, so both operations must agree, and 2.000 must
// also lose its three places.
INSTANTIATE_TEST_SUITE_P(Values, FloorCeilTest, ::testing::Values(
    std::pair{UnaryCase{"-0.5", "-1"}, UnaryCase{"-0.5", "-0"}},
    std::pair{UnaryCase{"0.5", "0"}, UnaryCase{"0.5", "1"}},
    std::pair{UnaryCase{"7", "7"}, UnaryCase{"7", "7"}},
    std::pair{UnaryCase{"2.000", "2"}, UnaryCase{"2.000", "2"}},
    std::pair{UnaryCase{"-0", "-0"}, UnaryCase{"-0", "-0"}},
    std::pair{UnaryCase{"-2.7", "-3"}, UnaryCase{"-2.7", "-2"}}));

struct TruncateCase {
  const char* value;
  std::uint32_t places;
  const char* expected;
};

class TruncateTest : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(TruncateTest, DropsOrAppendsDigits) {
  const TruncateCase& c = GetParam();
  SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places));
  EXPECT_EQ(dec(c.value).truncated(c.places).display_text(), c.expected);
}

// Asking for 40 places stops at scale 28. For the row ending in 5033, one appended zero makes a
// coefficient six below 2^96 and a second would pass it, so the scale ends at 1 instead of 5. The
// largest coefficient has no room even for one zero and comes back unchanged.
INSTANTIATE_TEST_SUITE_P(Values, TruncateTest, ::testing::Values(
    TruncateCase{"1.57", 0, "1"},
    TruncateCase{"-1.57", 1, "-1.5"},
    TruncateCase{"-0.001", 2, "-0.00"},
    TruncateCase{"5", 2, "5.00"},
    TruncateCase{"1.5", 3, "1.500"},
    TruncateCase{"1.5", 1, "1.5"},
    TruncateCase{"0", 40, "0.0000000000000000000000000000"},
    TruncateCase{"-0", 2, "-0.00"},
    TruncateCase{"-0.000", 1, "-0.0"},
    TruncateCase{"1", 40, "1.0000000000000000000000000000"},
    TruncateCase{"0.5", 40, "0.5000000000000000000000000000"},
    // Zeros are appended only while the coefficient stays below 2^96.
    TruncateCase{"7922816251426433759354395033", 5, "7922816251426433759354395033.0"},
    TruncateCase{"79228162514264337593543950335", 2, "79228162514264337593543950335"}));

// An empty optional means that the type cannot hold the value, which differs from a conversion
// that gives 0.
struct IntegerCase {
  const char* value;
  std::optional<std::int64_t> as_int64;
  std::optional<std::uint64_t> as_uint64;
};

class IntegerConversionTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerConversionTest, DropsTheFraction) {
  const IntegerCase& c = GetParam();
  SCOPED_TRACE(c.value);
  EXPECT_EQ(dec(c.value).to_int64(), c.as_int64);
  EXPECT_EQ(dec(c.value).to_uint64(), c.as_uint64);
}

constexpr auto none = std::nullopt;

// The fraction goes before the range check, so -9223372036854775808.9 still gives INT64_MIN and
// 18446744073709551615.99 gives UINT64_MAX. The last row has a coefficient far wider than 64 bits
// but an integer part of 7, so a check on the coefficient itself would wrongly refuse it.
INSTANTIATE_TEST_SUITE_P(Values, IntegerConversionTest, ::testing::Values(
    IntegerCase{"1.9", 1, 1},
    IntegerCase{"-1.9", -1, none},
    IntegerCase{"0.99", 0, 0},
    IntegerCase{"-0.5", 0, none},  // any sign refuses the unsigned form
    IntegerCase{"-0", 0, none},
    IntegerCase{"9223372036854775807", INT64_MAX, 9223372036854775807u},
    IntegerCase{"9223372036854775808", none, 9223372036854775808u},
    IntegerCase{"-9223372036854775808", INT64_MIN, none},
    IntegerCase{"-9223372036854775808.9", INT64_MIN, none},
    IntegerCase{"-9223372036854775809", none, none},
    IntegerCase{"18446744073709551615.99", none, UINT64_MAX},
    IntegerCase{"18446744073709551616", none, none},
    IntegerCase{"79228162514264337593543950335", none, none},
    IntegerCase{"7.9228162514264337593543950335", 7, 7}));

}  // namespace
}  // namespace qel::types
