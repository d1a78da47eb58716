#include "core/engine/nodes/expression/expression_node.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::document_json;
using test::evaluate;
using test::input_node;
using test::node_json;
using test::output_node;

// Expressions as key=source pairs.
std::string expressions(std::initializer_list<std::pair<std::string_view, std::string_view>> list,
                        std::string_view attributes = "") {
  std::string text = R"({"expressions":[)";
  int id = 0;
  for (const auto& [key, source] : list) {
    text += id == 0 ? "" : ",";
    text += R"({"id":")" + std::to_string(++id) + R"(","key":")" + std::string(key) +
            R"(","value":")" + std::string(source) + R"("})";
  }
  return text + "]" + std::string(attributes) + "}";
}

std::string expression_document(const std::string& content) {
  return test::through_node("x", node_json("x", "expressionNode", content, "X"));
}

struct ExpressionCase {
  const char* title;
  std::string content;
  std::string context;
  // The node's output, or "error <source text>".
  std::string outcome;
  std::string trace_data;
};

class ExpressionRows : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionRows, GiveTheirOutputAndTrace) {
  const ExpressionCase& row = GetParam();
  const test::Outcome outcome = evaluate(expression_document(row.content), row.context, true);
  EXPECT_EQ(outcome.ok ? outcome.at("trace/x/output") : "error " + outcome.source(), row.outcome)
      << row.title;
  EXPECT_EQ(outcome.at("trace/x/traceData"), row.trace_data) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExpressionRows,
    ::testing::Values(
        ExpressionCase{"results are seen under $ by later expressions",
                       expressions({{"total", "price * quantity"}, {"summary.withFee", "$.total + 5"}}),
                       R"({"price":10,"quantity":3})", R"({"summary":{"withFee":35},"total":30})",
                       R"({"summary.withFee":{"result":35},"total":{"result":30}})"},
        ExpressionCase{"no expressions", expressions({}), "{}", "{}", "{}"},
        ExpressionCase{"empty keys and sources are skipped",
                       expressions({{"", "1"}, {"a", ""}}), "{}", "{}", "{}"},
        ExpressionCase{"a dotted key is a path, seen as one under $",
                       expressions({{"a.b", "1"}, {"c", "$.a.b + 1"}}), "{}",
                       R"({"a":{"b":1},"c":2})", R"({"a.b":{"result":1},"c":{"result":2}})"},
        ExpressionCase{"the same key twice: the later result wins everywhere",
                       expressions({{"a", "1"}, {"a", "$.a + 1"}, {"b", "$.a"}}), "{}",
                       R"({"a":2,"b":2})", R"({"a":{"result":2},"b":{"result":2}})"},
        ExpressionCase{"a key read before it is computed is not there yet",
                       expressions({{"y", "$.x"}, {"x", "1"}}), "{}", R"({"x":1,"y":null})",
                       R"({"x":{"result":1},"y":{"result":null}})"},
        ExpressionCase{"an input whose $ is not an object: results are not seen under $",
                       expressions({{"a", "1"}, {"b", "$"}}), R"({"$":5})",
                       R"({"a":1,"b":5})", R"({"a":{"result":1},"b":{"result":5}})"},
        ExpressionCase{"an array input: results are written but not seen under $",
                       expressions({{"a", "1"}, {"b", "$.a"}}, R"(,"inputField":"list")"),
                       R"({"list":[1]})", R"({"a":1,"b":null})",
                       R"({"a":{"result":1},"b":{"result":null}})"},
        ExpressionCase{"the third of three fails: the first two are traced",
                       expressions({{"a", "1"}, {"b", "2"}, {"c", "1 +"}}), "{}",
                       R"(error "Failed to evaluate expression: \"1 +\"")",
                       R"({"a":{"result":1},"b":{"result":2}})"}));

TEST(ExpressionNode, WritesNeverReachTheInput) {
  // "$" of the input is an object of the input's; results written under "$" and below a shared
  // result go into copies.
  const std::string content = expressions({{"k", "2"}, {"o", "shared"}, {"o.extra", "3"}});
  const std::string doc = document_json(
      {input_node(), node_json("x", "expressionNode", content, "X"),
       node_json("y", "expressionNode", expressions({{"seen", "shared"}, {"dollar", "$"}})),
       output_node()},
      {"in>x", "in>y", "x>out", "y>out"});
  const test::Outcome outcome = evaluate(doc, R"({"$":{"q":1},"shared":{"k":1}})", true);
  ASSERT_TRUE(outcome.ok) << test::text_of(outcome.json);
  EXPECT_EQ(outcome.at("trace/x/output"), R"({"k":2,"o":{"extra":3,"k":1}})");
  EXPECT_EQ(outcome.at("trace/x/traceData/o"), R"({"result":{"k":1}})");
  // y sees its own results under "$", none of x's.
  EXPECT_EQ(outcome.at("trace/y/output"), R"({"dollar":{"q":1,"seen":{"k":1}},"seen":{"k":1}})");
  EXPECT_EQ(outcome.at("trace/in/output"), R"({"$":{"q":1},"shared":{"k":1}})");
}

TEST(ExpressionNode, UntracedErrorHasNoTrace) {
  const test::Outcome outcome = evaluate(expression_document(expressions({{"a", "nope("}})), "{}");
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.source(), R"("Failed to evaluate expression: \"nope(\"")");
  EXPECT_EQ(outcome.at("nodeId"), R"("x")");
  EXPECT_EQ(outcome.at("trace"), "<none>");
}

}  // namespace
}  // namespace qel::engine
