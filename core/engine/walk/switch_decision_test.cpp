#include "core/engine/walk/switch_decision.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::document_json;
using test::input_node;
using test::node_json;
using test::setter;

std::string switch_node(std::string_view id, std::string_view policy, std::string_view statements) {
  return node_json(id, "switchNode",
                   R"({"hitPolicy":")" + std::string(policy) + R"(","statements":)" +
                       std::string(statements) + "}");
}


std::string three_statements(std::string_view a, std::string_view b, std::string_view c) {
  return R"([{"id":"A","condition":")" + std::string(a) + R"("},{"id":"B","condition":")" +
         std::string(b) + R"("},{"id":"C","condition":")" + std::string(c) + R"("}])";
}

struct SwitchCase {
  const char* title;
  std::string policy;
  std::string statements;
  std::string result;
  std::string trace_data;
};

class SwitchRows : public ::testing::TestWithParam<SwitchCase> {};

// The branches: A, B and C by handle, N without one; all dead ends, so the result shows which
// of them ran.
TEST_P(SwitchRows, KeepTheChosenBranches) {
  const SwitchCase& row = GetParam();
  const std::string doc = document_json(
      {input_node(), switch_node("s", row.policy, row.statements), setter("a", "a", "1"),
       setter("b", "b", "1"), setter("c", "c", "1"), setter("n", "n", "1")},
      {"in>s", "s>a#A", "s>b#B", "s>c#C", "s>n"});
  const test::Outcome outcome = test::evaluate(doc, R"({"x":1})", true);
  ASSERT_TRUE(outcome.ok) << row.title;
  EXPECT_EQ(outcome.result(), row.result) << row.title;
  EXPECT_EQ(outcome.at("trace/s/traceData"), row.trace_data) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SwitchRows,
    ::testing::Values(
        SwitchCase{"first: the first statement that holds", "first",
                   three_statements("false", "x == 1", "true"), R"({"b":1})",
                   R"({"statements":[{"id":"B"}]})"},
        SwitchCase{"collect: every statement that holds", "collect",
                   three_statements("false", "x == 1", "true"), R"({"b":1,"c":1})",
                   R"({"statements":[{"id":"B"},{"id":"C"}]})"},
        SwitchCase{"none holds: everything is cut, the input node too", "collect",
                   three_statements("false", "false", "x == 2"), "{}", R"({"statements":[]})"},
        SwitchCase{"an empty condition holds", "first", three_statements("", "true", "true"),
                   R"({"a":1})", R"({"statements":[{"id":"A"}]})"},
        SwitchCase{"only true holds; errors do not", "collect",
                   three_statements("1", "'yes'", "x +"), "{}", R"({"statements":[]})"},
        SwitchCase{"null does not hold; blanks are a condition", "collect",
                   three_statements("null", " ", "true"), R"({"c":1})",
                   R"({"statements":[{"id":"C"}]})"},
        SwitchCase{"no statements", "first", "[]", "{}", R"({"statements":[]})"}));

TEST(Switch, TraceEntryAndRestartKeepWhatRan) {
  // in → p → s; s chooses nothing, so s, p and in leave the graph; q, on a second path, runs
  // after the restart and still sees p's output under "$nodes".
  test::EngineConfigGuard guard;
  engine_config().set_nodes_in_context(true);
  const std::string doc = document_json(
      {input_node(), setter("p", "v", "7"), switch_node("s", "first", "[]"),
       setter("q", "seen", "$nodes.p.v"), setter("z", "z", "1")},
      {"in>p", "in>q", "p>s", "s>z#X"});
  const test::Outcome outcome = test::evaluate(doc, R"({"x":1})", true);
  ASSERT_TRUE(outcome.ok) << test::text_of(outcome.json);
  EXPECT_EQ(outcome.result(), R"({"seen":7})");
  EXPECT_EQ(outcome.at("trace/s/input"), R"({"v":7})");
  EXPECT_EQ(outcome.at("trace/s/output"), R"({"v":7})");
  EXPECT_EQ(outcome.at("trace/s/order"), "2");
  EXPECT_EQ(outcome.at("trace/p/order"), "1");
  EXPECT_EQ(outcome.at("trace/q/order"), "3");
  EXPECT_EQ(outcome.at("trace/z"), "<none>");
}

TEST(Switch, ConditionsSeeNodesAndEdgesWithOneHandleBothStay) {
  test::EngineConfigGuard guard;
  engine_config().set_nodes_in_context(true);
  const std::string doc = document_json(
      {input_node(), switch_node("s", "first", R"([{"id":"go","condition":"$nodes.in.flag"}])"),
       setter("a", "a", "1"), setter("b", "b", "2")},
      {"in>s", "s>a#go", "s>b#go"});
  EXPECT_EQ(test::evaluate(doc, R"({"flag":true})").result(), R"({"a":1,"b":2})");
  EXPECT_EQ(test::evaluate(doc, R"({"flag":false})").result(), "{}");
}

TEST(Switch, WithoutOutgoingEdgesItIsADeadEnd) {
  const std::string doc =
      document_json({input_node(), switch_node("s", "first", "[]")}, {"in>s"});
  EXPECT_EQ(test::evaluate(doc, R"({"k":1})").result(), R"({"k":1})");
}

TEST(Switch, ANodeFedByACutBranchAndAnotherStays) {
  test::EngineConfigGuard guard;
  engine_config().set_nodes_in_context(false);
  // m is fed by the cut branch (through a) and by b; it stays, without a's output.
  const std::string doc = document_json(
      {input_node(), switch_node("s", "first", R"([{"id":"B","condition":"true"}])"),
       setter("a", "fromA", "1"), setter("b", "fromB", "2"),
       node_json("m", "expressionNode", R"({"expressions":[{"id":"1","key":"got","value":"$root"}]})")},
      {"in>s", "s>a#A", "s>b#B", "a>m", "b>m"});
  const test::Outcome outcome = test::evaluate(doc, "{}", true);
  EXPECT_EQ(outcome.result(), R"({"got":{"fromB":2}})");
  EXPECT_EQ(outcome.at("trace/a"), "<none>");
}

TEST(Switch, TwoSwitchesThatCutRestartTwiceAndRunEachNodeOnce) {
  const std::string doc = document_json(
      {input_node(), setter("p", "p", "1"),
       switch_node("s1", "first", R"([{"id":"on","condition":"true"}])"),
       setter("q", "q", "2"),
       switch_node("s2", "first", R"([{"id":"on","condition":"true"}])"),
       setter("cut1", "cut1", "1"), setter("cut2", "cut2", "1"), setter("r", "r", "3")},
      {"in>p", "p>s1", "s1>q#on", "s1>cut1#off", "q>s2", "s2>r#on", "s2>cut2#off"});
  const test::Outcome outcome = test::evaluate(doc, "{}", true);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.result(), R"({"r":3})");
  // One entry each, in the order they first ran: in, p, s1, q, s2, r; the trace map replaces
  // an entry of the same id, so a second run would show as an order out of place.
  EXPECT_EQ(outcome.at("trace/p/order"), "1");
  EXPECT_EQ(outcome.at("trace/q/order"), "3");
  EXPECT_EQ(outcome.at("trace/r/order"), "5");
  EXPECT_EQ(outcome.at("trace/cut1"), "<none>");
  EXPECT_EQ(outcome.at("trace/cut2"), "<none>");
}

}  // namespace
}  // namespace qel::engine
