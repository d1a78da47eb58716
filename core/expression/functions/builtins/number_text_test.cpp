/*
 * Checks read_number_text by turning each result back into text and comparing it with the expected
 * one. The reader tries the plain form first and falls back to the scientific form, and each has
 * its own table: the plain form must fit exactly, while a mantissa may round its surplus fraction
 * digits.
 */
#include "core/expression/functions/builtins/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

// Comparing display text instead of values makes the scale visible: "-0.00" has to come back as
// "0.00", not merely as some zero.
std::string read(std::string_view text) {
  const std::optional<types::Decimal> number = read_number_text(text);
  return number ? number->display_text() : "none";
}

TEST(NumberText, PlainForm) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The last rows sit on the limits: 28 fraction digits are read and 29 refused, and
  // 79228162514264337593543950335 is 2^96 - 1, the largest coefficient, wherever the point stands.
  // An underscore needs a digit somewhere before it, so "1._5" reads and "._5" does not.
  const Case cases[] = {
      {"42", "42"},
      {" 42 ", "42"},
      {"\u00A042\u3000", "42"},
      {"+7", "7"},
      {"-7", "-7"},
      {"-0", "0"},
      {"-0.00", "0.00"},
      {"00012.50", "12.50"},
      {"1.", "1"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"1_000", "1000"},
      {"1._5", "1.5"},
      {"1_.5", "1.5"},
      {"1__0_", "10"},
      {"_1", "none"},
      {"._5", "none"},
      {"+_1", "none"},
      {".", "none"},
      {"-", "none"},
      {"+", "none"},
      {"", "none"},
      {"   ", "none"},
      {"1 000", "none"},
      {"1.2.3", "none"},
      {"0x10", "none"},
      {"1,5", "none"},
      {"++1", "none"},
      {"1-", "none"},
      {"abc", "none"},
      {"Infinity", "none"},
      {"NaN", "none"},
      {"0.1234567890123456789012345678", "0.1234567890123456789012345678"},
      {"0.12345678901234567890123456789", "none"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"79228162514264337593543950336", "none"},
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
      {"7.9228162514264337593543950336", "none"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(read(row.text), row.expected) << '"' << row.text << '"';
  }
}

TEST(NumberText, ScientificForm) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // An exponent first uses up the scale: "1.50e1" goes from scale 2 to 1 and shows 15.0. Past that
  // the number is multiplied and normalized, so "1.5e3" shows 1500. In the carry row the dropped 5
  // lifts the coefficient to 2^96; its last digit 6 is then given up and rounds ...033 to ...034.
  // With no fraction digit left to give up, the row after it is refused.
  const Case cases[] = {
      {"1.5e3", "1500"},
      {"1.5E3", "1500"},
      {"2e2", "200"},
      {"1e3", "1000"},
      {"1.5e-3", "0.0015"},
      {"1.50e1", "15.0"},
      {"1.50e2", "150"},
      {"1.50e+1", "15.0"},
      {"1e0", "1"},
      {"1.5e-0", "1.5"},
      {"-2.5e1", "-25"},
      {"-0e5", "0"},
      {" 1e2 ", "100"},
      {"1_0e1_0", "none"},
      {"1_0e1", "100"},
      {"1e28", "10000000000000000000000000000"},
      {"1e29", "none"},
      {"1e-28", "0.0000000000000000000000000001"},
      {"1e-29", "none"},
      {"0.1e-28", "none"},
      {"8e28", "none"},
      {"1e", "none"},
      {"1e+", "none"},
      {"1e-", "none"},
      {"e5", "none"},
      {".e5", "none"},
      {"1e5.5", "none"},
      {"1e5e5", "none"},
      {"1e99999999999999999999999", "none"},
      // The 29th fraction digit rounds once an exponent makes it the scientific form.
      {"0.12345678901234567890123456789e0", "0.1234567890123456789012345679"},
      {"0.12345678901234567890123456784e0", "0.1234567890123456789012345678"},
      {"7.92281625142643375935439503354e0", "7.9228162514264337593543950335"},
      {"79228162514264337593543950336e0", "none"},
      {"79228162514264337593543950335e0", "79228162514264337593543950335"},
      // A carry that reaches 2^96 gives up one more digit.
      {"7922816251426433759354395033.55e0", "7922816251426433759354395034"},
      {"79228162514264337593543950335.5e0", "none"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(read(row.text), row.expected) << '"' << row.text << '"';
  }
}

}  // namespace
}  // namespace qel::expression
