/*
 * Checks the two one-call evaluation functions through small tables of source, context and
 * expected text. Values and errors are both turned into text, so one comparison covers success and
 * failure.
 */
#include "core/expression/isolate/entry_points.h"

#include <gtest/gtest.h>

#include "core/types/variable/test_values.h"

namespace qel::expression {
namespace {

using types::testing::value_of;

TEST(EvaluateExpressionTest, EvaluatesAgainstTheContext) {
  struct Case {
    std::string_view source;
    std::string_view context;
    std::string_view result;
  };
  // A null context still lets `a.b` evaluate to null, but an array context fails as soon as a name
  // is fetched from it.
  const Case cases[] = {
      {"1 + 2", "null", "3"},
      {"1 + 2", R"({"a": 1})", "3"},
      {"a.b", R"({"a": {"b": true}})", "true"},
      {"a.b", "null", "null"},
      {"a", "[1]", "error: VM error: Opcode FetchEnv: Unsupported type"},
  };
  for (const Case& c : cases) {
    const auto result = evaluate_expression(c.source, value_of(c.context));
    EXPECT_EQ(result ? types::variable_display_text(*result)
                     : "error: " + isolate_error_text(result.error()),
              c.result)
        << c.source;
  }
}

TEST(EvaluateUnaryExpressionTest, NeedsAnObjectHoldingTheDollarMember) {
  struct Case {
    std::string_view source;
    std::string_view context;
    std::string_view result;
  };
  // A "$" that holds null passes the context check. The source `> 10` then fails when null is
  // compared with a number, while the source `null` is true because it matches the value.
  const Case cases[] = {
      {"> 10", R"({"$": 20})", "true"},
      {"> 10", R"({"$": 5})", "false"},
      {"> 10", "null", "error: Missing context reference"},
      {"> 10", "[1]", "error: Missing context reference"},
      {"> 10", R"({"x": 1})", "error: Missing context reference"},
      // The context is checked before the source is looked at.
      {"a && b", R"({"x": 1})", "error: Missing context reference"},
      {"> 10", R"({"$": null})", "error: VM error: Opcode Compare: Unsupported type"},
      {"null", R"({"$": null})", "true"},
  };
  for (const Case& c : cases) {
    const auto result = evaluate_unary_expression(c.source, value_of(c.context));
    EXPECT_EQ(result ? (*result ? "true" : "false") : "error: " + isolate_error_text(result.error()),
              c.result)
        << c.source << " " << c.context;
  }
}

// The first call assigns 5 to a member that is 1 in the shared context. The second call must still
// read 1, so the assignment may not reach the caller's object.
TEST(EvaluateExpressionTest, SharesNothingBetweenCalls) {
  const types::Variable context = value_of(R"({"a": 1})");
  EXPECT_EQ(types::variable_display_text(*evaluate_expression("a = 5; a", context)), "5");
  EXPECT_EQ(types::variable_display_text(*evaluate_expression("a", context)), "1");
}

}  // namespace
}  // namespace qel::expression
