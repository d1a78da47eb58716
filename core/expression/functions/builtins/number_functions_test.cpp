/*
 * Checks the number builtins abs, floor, ceil, round and trunc by the exact text of their results,
 * so trailing zeros and the sign of a zero count as part of the answer. Ordinary arguments are
 * written as JSON and go through case tables to run_cases, while negative zeros are built as
 * Variables and handed to call. Expected texts that begin with "error: " stand for a failed call.
 */
#include <gtest/gtest.h>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/builtins/builtins.h"

namespace qel::expression {
namespace {

using testing::call;
using testing::CallCase;
using testing::run_cases;
using types::Variable;

// The JSON reader never makes a negative zero, so these are built directly.
Variable negative_zero(std::uint32_t scale) {
  // The scale survives although the coefficient is zero, so scale 2 shows two fraction digits.
  // That lets a test tell a kept scale from a dropped one.
  return Variable(types::Decimal::from_parts(0, scale, true).value());
}

Variable number(std::int64_t value) { return Variable(types::Decimal::from_int64(value)); }

// Shared by round and trunc: places with a negative sign or above 4294967295 are refused with this
// text.
constexpr const char* bad_places = "error: Invalid number of decimal places";

TEST(Abs, ClearsTheSignOnly) {
  // The scale is kept, so -1.50 gives 1.50 and not 1.5. A missing argument and one of the wrong
  // type fail with different messages.
  const CallCase cases[] = {
      {"abs", builtins::abs, "[-1.50]", "1.50"},
      {"abs", builtins::abs, "[2]", "2"},
      {"abs", builtins::abs, R"j(["1"])j", "error: Argument on 0 is not a number"},
      {"abs", builtins::abs, "[]", "error: Argument on 0 position is not a valid number"},
  };
  run_cases(cases);
  EXPECT_EQ(call(builtins::abs, {negative_zero(0)}), "0");
  EXPECT_EQ(call(builtins::abs, {negative_zero(2)}), "0.00");
}

TEST(FloorAndCeil, IntegersOfScaleZero) {
  // Results drop to scale zero, so 2.000 gives 2. The sign outlives the digits: ceil of -0.5 is
  // -0.
  const CallCase cases[] = {
      {"floor", builtins::floor, "[-0.5]", "-1"},
      {"floor", builtins::floor, "[0.5]", "0"},
      {"floor", builtins::floor, "[7]", "7"},
      {"floor", builtins::floor, "[2.000]", "2"},
      {"floor", builtins::floor, "[-2.000]", "-2"},
      {"floor", builtins::floor, "[-1.1]", "-2"},
      {"ceil", builtins::ceil, "[-0.5]", "-0"},
      {"ceil", builtins::ceil, "[0.5]", "1"},
      {"ceil", builtins::ceil, "[2.000]", "2"},
      {"ceil", builtins::ceil, "[1.01]", "2"},
      {"ceil", builtins::ceil, "[-1.9]", "-1"},
      {"ceil", builtins::ceil, "[null]", "error: Argument on 0 is not a number"},
  };
  run_cases(cases);
  EXPECT_EQ(call(builtins::floor, {negative_zero(0)}), "-0");
  EXPECT_EQ(call(builtins::floor, {negative_zero(1)}), "-0");
  EXPECT_EQ(call(builtins::ceil, {negative_zero(2)}), "-0");
}

TEST(Round, HalfAwayFromZero) {
  // Halves move away from zero. Places lose their fraction: 1.9 counts as 1, so 123.456 gives
  // 123.5 and not 123.46. Round never pads (1.5 to 3 places stays 1.5), and a negative number that
  // rounds to zero loses its sign, so -0.4 gives 0.
  const CallCase cases[] = {
      {"round", builtins::round, "[2.5]", "3"},
      {"round", builtins::round, "[-2.5]", "-3"},
      {"round", builtins::round, "[2.4]", "2"},
      {"round", builtins::round, "[1.005, 2]", "1.01"},
      {"round", builtins::round, "[1.25, 1]", "1.3"},
      {"round", builtins::round, "[123.456, 1.9]", "123.5"},
      {"round", builtins::round, "[1.5, 3]", "1.5"},
      {"round", builtins::round, "[5, 2]", "5"},
      {"round", builtins::round, "[-0.4]", "0"},
      {"round", builtins::round, "[-0.001, 2]", "0.00"},
      {"round", builtins::round, "[1, -1]", bad_places},
      {"round", builtins::round, "[1, 4294967296]", bad_places},
      {"round", builtins::round, "[1.5, 4294967295]", "1.5"},
      {"round", builtins::round, R"j([1, "2"])j", "error: Argument on 1 is not a number"},
      {"round", builtins::round, "[1, null]", "error: Argument on 1 is not a number"},
      {"round", builtins::round, R"j(["1"])j", "error: Argument on 0 is not a number"},
  };
  run_cases(cases);
  // A negative sign refuses the places even on a zero; a negative zero to round stays as it is.
  EXPECT_EQ(call(builtins::round, {number(1), negative_zero(0)}),
            "error: Invalid number of decimal places");
  EXPECT_EQ(call(builtins::round, {negative_zero(0)}), "-0");
}

TEST(Trunc, TowardZeroAndPadding) {
  // Unlike round, trunc pads to the places asked for, stopping at 28 fraction digits, and -0.001
  // cut to 2 places keeps its sign as -0.00. The sign of the places is checked before their
  // fraction is cut, so -0.5 is refused instead of becoming 0.
  const CallCase cases[] = {
      {"trunc", builtins::trunc, "[1.57]", "1"},
      {"trunc", builtins::trunc, "[-1.57, 1]", "-1.5"},
      {"trunc", builtins::trunc, "[5, 2]", "5.00"},
      {"trunc", builtins::trunc, "[1.5, 3]", "1.500"},
      {"trunc", builtins::trunc, "[0, 40]", "0.0000000000000000000000000000"},
      {"trunc", builtins::trunc, "[1, 40]", "1.0000000000000000000000000000"},
      {"trunc", builtins::trunc, "[0.5, 40]", "0.5000000000000000000000000000"},
      {"trunc", builtins::trunc, "[-0.001, 2]", "-0.00"},
      {"trunc", builtins::trunc, "[1.23, 2]", "1.23"},
      {"trunc", builtins::trunc, "[1, -0.5]", bad_places},
      {"trunc", builtins::trunc, "[1, 4294967296.5]", bad_places},
  };
  run_cases(cases);
  EXPECT_EQ(call(builtins::trunc, {negative_zero(1), number(3)}), "-0.000");
  EXPECT_EQ(call(builtins::trunc, {number(1), negative_zero(0)}), bad_places);
}

}  // namespace
}  // namespace qel::expression
