#include "core/engine/compiled/compiled_expression.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/compiled/compiled_decision.h"
#include "core/engine/test_support/engine_test_support.h"

namespace qel::engine {
namespace {

using expression::Isolate;
using expression::IsolateError;
using expression::ParseFlavour;
using types::Variable;

struct AgreementCase {
  const char* source;
  ParseFlavour flavour;
  const char* environment;
  // Tight budgets, so that running out of them is compared too.
  bool tight = false;
};

std::string describe(const std::expected<Variable, IsolateError>& outcome) {
  return outcome ? "value " + test::variable_text(*outcome)
                 : "error " + expression::isolate_error_debug_text(outcome.error());
}
std::string describe(const std::expected<bool, IsolateError>& outcome) {
  return outcome ? (*outcome ? "true" : "false")
                 : "error " + expression::isolate_error_debug_text(outcome.error());
}

void prepare(Isolate& isolate, const AgreementCase& row) {
  isolate.set_environment(test::value(row.environment));
  if (row.tight) isolate.set_limits(expression::VmLimits{200, 64});
}

class Agreement : public ::testing::TestWithParam<AgreementCase> {};

// A kept compiled text gives exactly what compiling and running it afresh gives: values,
// errors of every stage, and the budgets' errors.
TEST_P(Agreement, KeptAndAfreshGiveTheSame) {
  const AgreementCase& row = GetParam();
  const CompiledExpression kept(row.source, row.flavour);
  Isolate fresh;
  Isolate warm;
  prepare(fresh, row);
  prepare(warm, row);
  if (row.flavour == ParseFlavour::Unary) {
    const std::string afresh = describe(fresh.run_unary(row.source));
    EXPECT_EQ(describe(kept.run_unary(warm)), afresh) << row.source;
    if (row.tight) {
      EXPECT_NE(afresh.find("limit"), std::string::npos) << afresh;
    }
  } else {
    const std::string afresh = describe(fresh.run_standard(row.source));
    EXPECT_EQ(describe(kept.run(warm)), afresh) << row.source;
    if (row.tight) {
      EXPECT_NE(afresh.find("limit"), std::string::npos) << afresh;
    }
    // As a column field: the value becomes "$".
    const auto kept_reference = kept.set_reference(warm);
    const auto fresh_reference = fresh.set_reference(row.source);
    EXPECT_EQ(kept_reference.has_value(), fresh_reference.has_value()) << row.source;
    if (!kept_reference && !fresh_reference) {
      EXPECT_EQ(kept_reference.error(), fresh_reference.error());
    }
    EXPECT_EQ(test::variable_text(warm.environment().value_or(Variable())),
              test::variable_text(fresh.environment().value_or(Variable())))
        << row.source;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Agreement,
    ::testing::Values(
        AgreementCase{"a * b + 10 > 50 and name == 'x'", ParseFlavour::Standard,
                      R"({"a":5,"b":9,"name":"x"})"},
        AgreementCase{"customer.tier", ParseFlavour::Standard, R"({"customer":{"tier":"gold"}})"},
        AgreementCase{"'a' + 1", ParseFlavour::Standard, "{}"},
        AgreementCase{"1 +", ParseFlavour::Standard, "{}"},
        AgreementCase{"nope(", ParseFlavour::Standard, "{}"},
        AgreementCase{"\"open", ParseFlavour::Standard, "{}"},
        AgreementCase{"", ParseFlavour::Standard, "{}"},
        AgreementCase{"$root", ParseFlavour::Standard, R"({"k":[1,2]})"},
        AgreementCase{"len(x)", ParseFlavour::Standard, R"({"x":5})"},
        AgreementCase{"map([1..100], # * 2)", ParseFlavour::Standard, "{}", true},
        AgreementCase{"s + s + s + s", ParseFlavour::Standard,
                      R"({"s":"abcdefghabcdefghabcdefghabcdefghabcdefghabcdefghabcdefghabcdefgh"})",
                      true},
        AgreementCase{"[10..20]", ParseFlavour::Unary, R"({"$":15})"},
        AgreementCase{"[10..20]", ParseFlavour::Unary, R"({"$":"text"})"},
        AgreementCase{">= 3", ParseFlavour::Unary, R"({"$":2})"},
        AgreementCase{"'gold', 'silver'", ParseFlavour::Unary, R"({"$":"silver"})"},
        AgreementCase{"> (", ParseFlavour::Unary, R"({"$":1})"},
        AgreementCase{"$ + 1", ParseFlavour::Unary, R"({"$":1})"},
        AgreementCase{"> 1", ParseFlavour::Unary, "{}"},
        AgreementCase{"count([1..1000], # > $) > 0", ParseFlavour::Unary, R"({"$":5})", true}));


}  // namespace
}  // namespace qel::engine

namespace qel::engine {
namespace {

// Cells with a fast form give the machine's answer for every value they answer for, and leave
// the others to it.
TEST(FastTest, AnswersAsTheMachineDoes) {
  // Whole bounds (also written with fraction digits, "3.0") compare whole values as integers:
  // open ones, and neighbours of every bound, are among the values.
  const char* const cells[] = {"[10..20]", "[1.5..2.50]", "[-5..5]",    "[ 0 .. 1 ]", ">= 3",
                               "> 3.0",    "< -1",        "<= 0",       "<=-0.5",     "'gold'",
                               "\"silver\"", "''",      "> 3",        "< 10",       "[1.0..10]",
                               "[-3..-1]", "> -2",        ">= 999999999999999", "'20'",
                               "(1..5)",   "[1..5)",      "(1..5]",     "(1.5..2.5)", "7",
                               "-3",       "2.50",        "'gold', 'silver'", "> 10, < 0",
                               "[1..2], [5..6)", "1, 2, 3", "'a,b'",    "'x', 5",     "0"};
  const char* const values[] = {"9",    "10",  "15",    "20",      "20.00", "21",   "1.5",
                                "2.5",  "2.49", "-5",   "-0",      "0",     "3",    "3.00",
                                "-1.0", "-0.5", "\"gold\"", "\"Gold\"", "\"silver\"", "\"\"", "null",
                                "true", "[1]",  "{}",   "4",       "1",     "-1",   "-2",
                                "-3",   "3.5",  "9.99", "\"20\"", "\"3\"", "999999999999998",
                                "999999999999999", "9223372036854775807", "9223372036854775808",
                                "-9223372036854775808", "-9223372036854775809",
                                "79228162514264337593543950335", "5", "5.0", "7", "7.00",
                                "-3.0", "6", "11", "\"a,b\"", "\"a\"", "\"x\"", "\"7\""};
  for (const char* cell : cells) {
    const std::optional<FastTest> fast = FastTest::recognise(cell);
    ASSERT_TRUE(fast) << cell;
    const CompiledExpression kept(cell, ParseFlavour::Unary);
    for (const char* value : values) {
      const std::optional<bool> answer = fast->test(test::value(value));
      if (!answer) continue;
      Isolate isolate;
      isolate.set_environment(test::value(std::string(R"({"$":)") + value + "}"));
      const auto machine = kept.run_unary(isolate);
      ASSERT_TRUE(machine) << cell << " with " << value;
      EXPECT_EQ(*answer, *machine) << cell << " with " << value;
    }
  }
  // Forms it leaves to the machine.
  for (const char* cell : {"[20..10]", "]1..2[", ")1..2(", "[1..2[", "{1..2}", "[1..2",
                           "'it\\'s'", "'a\\', 'b'", "> x", ">= 1e3", "[1..2..3]", "> 1 and < 3",
                           "'a',", ",", "'unclosed", "1, x", "not 1"}) {
    EXPECT_FALSE(FastTest::recognise(cell)) << cell;
  }
}

}  // namespace
}  // namespace qel::engine
