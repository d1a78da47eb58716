/*
 * Checks the named conversions through tables of JSON argument lists, each paired with the JSON
 * text of the result or with an error message. Values that the tables do not cover, namely dates
 * and negative zeros, are built by two helpers and passed to call, which renders the outcome in
 * the same form. One test bypasses the rendering and compares addresses, since sharing a text
 * leaves no trace in the output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/vm/date/date_test_support.h"

namespace qel::expression {
namespace {

using testing::call;
using testing::CallCase;
using testing::run_cases;
using types::Variable;

// A fixed instant in UTC, standing for the dynamic kind: string and number refuse it, bool takes
// it as true, and type names it.
Variable a_date() {
  return date_variable(VmDate::at(testing::instant_of("2024-01-01T00:00:00Z"), TimeZone::utc()));
}

// Zero digits with the sign set, at the given scale; scale 2 displays as -0.00. The value() call
// insists that from_parts accepts these parts.
Variable negative_zero(std::uint32_t scale) {
  return Variable(types::Decimal::from_parts(0, scale, true).value());
}

// Text results are expected in JSON form, quotes included, so "1.50" in quotes shows that a string
// came back and not the number.
TEST(StringConversion, ScalarsOnly) {
  const CallCase cases[] = {
      {"string", builtins::string, "[null]", R"j("null")j"},
      {"string", builtins::string, "[true]", R"j("true")j"},
      {"string", builtins::string, "[false]", R"j("false")j"},
      {"string", builtins::string, "[1.50]", R"j("1.50")j"},
      {"string", builtins::string, "[-12]", R"j("-12")j"},
      {"string", builtins::string, R"j(["a"])j", R"j("a")j"},
      {"string", builtins::string, "[[1]]", "error: Cannot convert type array to string"},
      {"string", builtins::string, "[{}]", "error: Cannot convert type object to string"},
      {"string", builtins::string, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
  // The sign and both fraction digits of the zero survive the conversion to text.
  EXPECT_EQ(call(builtins::string, {negative_zero(2)}), R"j("-0.00")j");
  EXPECT_EQ(call(builtins::string, {a_date()}), "error: Cannot convert type date to string");
}

TEST(StringConversion, SharesTheText) {
  const std::vector<Variable> arguments{testing::text("shared")};
  const FunctionResult result = builtins::string(arguments);
  ASSERT_TRUE(result.has_value());
  // Equal addresses show that converting a text hands back the same payload, not a copy with the
  // same characters.
  EXPECT_EQ(result->as_string()->get(), arguments[0].as_string()->get());
}

// The rows fix the limits of number reading. Plain notation refuses 29 fraction digits, but with
// an exponent, even e0, the same digits are rounded to 28. The largest integer accepted is
// 79228162514264337593543950335; one more is refused in both notations. Leading zeros vanish while
// the scale stays, so "00012.50" gives 12.50, and "-0" gives a plain 0.
TEST(NumberConversion, TextsBoolsAndNumbers) {
  const CallCase cases[] = {
      {"number", builtins::number, R"j([" 42 "])j", "42"},
      {"number", builtins::number, R"j(["1_000"])j", "1000"},
      {"number", builtins::number, R"j(["1.5e3"])j", "1500"},
      {"number", builtins::number, R"j(["1.5e-3"])j", "0.0015"},
      {"number", builtins::number, R"j(["00012.50"])j", "12.50"},
      {"number", builtins::number, R"j(["-0"])j", "0"},
      {"number", builtins::number, R"j(["1e29"])j", "error: Invalid number"},
      {"number", builtins::number, R"j(["abc"])j", "error: Invalid number"},
      {"number", builtins::number, R"j([""])j", "error: Invalid number"},
      {"number", builtins::number, R"j(["0x10"])j", "error: Invalid number"},
      {"number", builtins::number, R"j(["0.12345678901234567890123456789"])j",
       "error: Invalid number"},
      {"number", builtins::number, R"j(["0.12345678901234567890123456789e0"])j",
       "0.1234567890123456789012345679"},
      {"number", builtins::number, R"j(["79228162514264337593543950336"])j",
       "error: Invalid number"},
      {"number", builtins::number, R"j(["79228162514264337593543950336e0"])j",
       "error: Invalid number"},
      {"number", builtins::number, R"j(["79228162514264337593543950335"])j",
       "79228162514264337593543950335"},
      {"number", builtins::number, "[true]", "1"},
      {"number", builtins::number, "[false]", "0"},
      {"number", builtins::number, "[1.50]", "1.50"},
      {"number", builtins::number, "[null]", "error: Cannot convert type null to number"},
      {"number", builtins::number, "[[]]", "error: Cannot convert type array to number"},
      {"number", builtins::number, "[{}]", "error: Cannot convert type object to number"},
      {"number", builtins::number, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
  EXPECT_EQ(call(builtins::number, {a_date()}), "error: Cannot convert type date to number");
}

// Follows number for texts, surrounding spaces and exponents included, but parts from it on true,
// which number converts and isNumeric rejects. Only a missing argument is an error; null and
// containers are simply false.
TEST(IsNumeric, WhatNumberAccepts) {
  const CallCase cases[] = {
      {"isNumeric", builtins::is_numeric, R"j(["12.5"])j", "true"},
      {"isNumeric", builtins::is_numeric, R"j([" 7 "])j", "true"},
      {"isNumeric", builtins::is_numeric, R"j(["1e3"])j", "true"},
      {"isNumeric", builtins::is_numeric, R"j([""])j", "false"},
      {"isNumeric", builtins::is_numeric, R"j(["1,5"])j", "false"},
      {"isNumeric", builtins::is_numeric, "[true]", "false"},
      {"isNumeric", builtins::is_numeric, "[null]", "false"},
      {"isNumeric", builtins::is_numeric, "[3]", "true"},
      {"isNumeric", builtins::is_numeric, "[[1]]", "false"},
      {"isNumeric", builtins::is_numeric, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
  // number fails on the same date, while isNumeric answers false.
  EXPECT_EQ(call(builtins::is_numeric, {a_date()}), "false");
}

// Texts follow a rule of their own: the empty text is true, yet "abc", "yes" and blanks are false.
// The row " true " depends on trimming, since without it the text would count as one more unknown
// word. Containers are true even when empty, and numbers are false only at zero.
TEST(BoolConversion, TruthOfEachKind) {
  const CallCase cases[] = {
      {"bool", builtins::boolean, R"j(["true"])j", "true"},
      {"bool", builtins::boolean, R"j([" true "])j", "true"},
      {"bool", builtins::boolean, R"j([""])j", "true"},
      {"bool", builtins::boolean, R"j(["false"])j", "false"},
      {"bool", builtins::boolean, R"j(["\u00A0false"])j", "false"},
      {"bool", builtins::boolean, R"j(["abc"])j", "false"},
      {"bool", builtins::boolean, R"j(["TRUE"])j", "false"},
      {"bool", builtins::boolean, R"j(["   "])j", "false"},
      {"bool", builtins::boolean, R"j(["yes"])j", "false"},
      {"bool", builtins::boolean, R"j(["0"])j", "false"},
      {"bool", builtins::boolean, "[0]", "false"},
      {"bool", builtins::boolean, "[0.00]", "false"},
      {"bool", builtins::boolean, "[-1]", "true"},
      {"bool", builtins::boolean, "[0.001]", "true"},
      {"bool", builtins::boolean, "[[]]", "true"},
      {"bool", builtins::boolean, "[{}]", "true"},
      {"bool", builtins::boolean, "[null]", "false"},
      {"bool", builtins::boolean, "[true]", "true"},
      {"bool", builtins::boolean, "[false]", "false"},
      {"bool", builtins::boolean, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
  // A set sign does not make a zero true.
  EXPECT_EQ(call(builtins::boolean, {negative_zero(1)}), "false");
  EXPECT_EQ(call(builtins::boolean, {a_date()}), "true");
}

TEST(TypeName, KindNames) {
  const CallCase cases[] = {
      {"type", builtins::type, "[1]", R"j("number")j"},
      {"type", builtins::type, R"j(["a"])j", R"j("string")j"},
      {"type", builtins::type, "[null]", R"j("null")j"},
      {"type", builtins::type, "[true]", R"j("bool")j"},
      {"type", builtins::type, "[[]]", R"j("array")j"},
      {"type", builtins::type, "[{}]", R"j("object")j"},
      {"type", builtins::type, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
  // The name comes from the dynamic value itself, so the script sees "date" and no general name
  // for the kind.
  EXPECT_EQ(call(builtins::type, {a_date()}), R"j("date")j");
}

}  // namespace
}  // namespace qel::expression
