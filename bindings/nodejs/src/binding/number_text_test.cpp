#include "bindings/nodejs/src/binding/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace qel::bindings {
namespace {

struct DoubleCase {
  double value;
  std::string text;
};

TEST(JsonNumberFromDouble, IntegersAndShortestText) {
  const DoubleCase cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {42, "42"},
      {4294967295.0, "4294967295"},
      {-1, "-1"},
      {-2147483648.0, "-2147483648"},
      // Whole numbers outside both integer ranges take the shortest text, as JavaScript prints
      // them: exact below 2^53, the shortest digits padded with zeros up to 10^21.
      {4294967296.0, "4294967296"},
      {-2147483649.0, "-2147483649"},
      {9007199254740991.0, "9007199254740991"},
      {9007199254740994.0, "9007199254740994"},
      {1152921504606846976.0, "1152921504606847000"},
      {-1152921504606846976.0, "-1152921504606847000"},
      {9223372036854775808.0, "9223372036854776000"},
      {1.5e20, "150000000000000000000"},
      {999999999999999868928.0, "999999999999999900000"},
      {1e21, "1e+21"},
      {1.2345678901234567e21, "1.2345678901234568e+21"},
      {1e30, "1e+30"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {-2.5, "-2.5"},
      {1e-7, "1e-07"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const DoubleCase& c : cases) {
    auto number = json_number_from_double(c.value);
    ASSERT_TRUE(number.has_value()) << c.text;
    EXPECT_EQ(number->text(), c.text);
  }
}

TEST(JsonNumberFromDouble, RefusesNaNAndInfinities) {
  const struct {
    double value;
    NumberRefusal refusal;
    std::string_view text;
  } cases[] = {
      {std::nan(""), NumberRefusal::NotANumber, "NaN"},
      {std::numeric_limits<double>::infinity(), NumberRefusal::PositiveInfinity, "Infinity"},
      {-std::numeric_limits<double>::infinity(), NumberRefusal::NegativeInfinity, "-Infinity"},
  };
  for (const auto& c : cases) {
    auto number = json_number_from_double(c.value);
    ASSERT_FALSE(number.has_value()) << c.text;
    EXPECT_EQ(number.error(), c.refusal);
    EXPECT_EQ(number_refusal_text(number.error()), c.text);
  }
}

// Each text reads back (js_number_form) as the double it was made from.
TEST(FloatingJsonNumberFromDouble, WholeNumbersPastThe32BitRangesStayFloatingPoint) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {4294967295.0, "4294967295"},
      {-2147483648.0, "-2147483648"},
      {0.5, "0.5"},
      {1e-7, "1e-07"},
      {4294967296.0, "4.294967296e+09"},
      {5e9, "5e+09"},
      {-2147483649.0, "-2.147483649e+09"},
      {1e20, "1e+20"},
      {9223372036854775808.0, "9.223372036854776e+18"},
      {1e300, "1e+300"},
  };
  for (const auto& c : cases) {
    auto number = floating_json_number_from_double(c.value);
    ASSERT_TRUE(number.has_value()) << c.text;
    EXPECT_EQ(number->text(), c.text);
    auto form = js_number_form(number->text());
    ASSERT_TRUE(form.has_value() && std::holds_alternative<double>(*form)) << c.text;
    EXPECT_EQ(std::get<double>(*form), c.value) << c.text;
  }
  EXPECT_EQ(floating_json_number_from_double(std::nan("")).error(), NumberRefusal::NotANumber);
}

TEST(DocumentNumberFromDouble, WholeNumbersClampToSignedIntegersOthersKeepTheirText) {
  const struct {
    double value;
    std::optional<std::string> text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {-7, "-7"},
      {4294967296.0, "4294967296"},
      {9007199254740993.0, "9007199254740992"},
      // Within the double epsilon of a whole number counts as whole.
      {1e-17, "0"},
      {-1e-17, "0"},
      {9223372036854775808.0, "9223372036854775807"},
      {1e30, "9223372036854775807"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {-1e30, "-9223372036854775808"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1e-7, "1e-07"},
      {std::nan(""), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto number = document_number_from_double(c.value);
    ASSERT_EQ(number.has_value(), c.text.has_value()) << c.value;
    if (number) {
      EXPECT_EQ(number->text(), *c.text) << c.value;
    }
  }
}

struct FormCase {
  std::string text;
  std::variant<double, std::string, NumberTextError> form;
};

TEST(JsNumberForm, DoublesDigitsAndRefusals) {
  const FormCase cases[] = {
      {"3", 3.0},
      {"-0", 0.0},
      {"0.3", 0.3},
      {"-12.5", -12.5},
      {"1e3", 1000.0},
      {"9007199254740993", 9007199254740992.0},  // the nearest double
      {"9223372036854775807", 9223372036854775807.0},
      {"-9223372036854775808", -9223372036854775808.0},
      {"9223372036854775808", std::string("9223372036854775808")},
      {"18446744073709551615", std::string("18446744073709551615")},
      // Past the 64-bit ranges, the double JSON.parse reads from the same text.
      {"18446744073709551616", 18446744073709551616.0},
      {"-9223372036854775809", -9223372036854775808.0},
      {"100000000000000000000", 1e20},
      {"79228162514264337593543950335", 79228162514264337593543950335.0},
      {"1" + std::string(400, '0'), NumberTextError::OutOfRange},
      {"0.0000000000000000000000000001", 1e-28},
      {"1e400", NumberTextError::OutOfRange},
      {"", NumberTextError::Malformed},
      {"-", NumberTextError::Malformed},
      {"1.5x", NumberTextError::Malformed},
  };
  for (const FormCase& c : cases) {
    auto form = js_number_form(c.text);
    if (const auto* error = std::get_if<NumberTextError>(&c.form)) {
      ASSERT_FALSE(form.has_value()) << c.text;
      EXPECT_EQ(form.error(), *error) << c.text;
      continue;
    }
    ASSERT_TRUE(form.has_value()) << c.text;
    if (const auto* digits = std::get_if<std::string>(&c.form)) {
      ASSERT_TRUE(std::holds_alternative<std::string>(*form)) << c.text;
      EXPECT_EQ(std::get<std::string>(*form), *digits);
    } else {
      ASSERT_TRUE(std::holds_alternative<double>(*form)) << c.text;
      EXPECT_EQ(std::get<double>(*form), std::get<double>(c.form)) << c.text;
    }
  }
}

}  // namespace
}  // namespace qel::bindings
