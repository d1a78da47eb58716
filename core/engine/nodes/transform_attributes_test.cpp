#include "core/engine/nodes/transform_attributes.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::node_json;

// An expression node that shows what its handler received (`$root` is the run's environment,
// a copy of the handler input) and computes v from a.
std::string shown_input(std::string_view attributes) {
  return R"({"expressions":[{"id":"1","key":"seen","value":"$root"}])" + std::string(attributes) + "}";
}
std::string times_ten(std::string_view attributes) {
  return R"({"expressions":[{"id":"1","key":"v","value":"a * 10"}])" + std::string(attributes) + "}";
}

struct TransformCase {
  const char* title;
  std::string content;
  std::string context;
  bool nodes_in_context;
  // The node's output as its trace entry shows it, or "error <source>".
  std::string output;
  // The node's trace data, "-" to leave it unchecked.
  std::string trace_data = "-";
};

class TransformRows : public ::testing::TestWithParam<TransformCase> {
 protected:
  test::EngineConfigGuard config_guard_;
};

TEST_P(TransformRows, ShapeTheHandlersInputAndOutput) {
  const TransformCase& row = GetParam();
  engine_config().set_nodes_in_context(row.nodes_in_context);
  const std::string doc = test::through_node("x", node_json("x", "expressionNode", row.content, "X"));
  const test::Outcome outcome = test::evaluate(doc, row.context, true);
  EXPECT_EQ(outcome.ok ? outcome.at("trace/x/output") : "error " + outcome.source(), row.output)
      << row.title;
  if (row.trace_data != "-") {
    EXPECT_EQ(outcome.at("trace/x/traceData"), row.trace_data) << row.title;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TransformRows,
    ::testing::Values(
        TransformCase{"defaults: the node's input, once", shown_input(""), R"({"a":1})", false,
                      R"({"seen":{"a":1}})", R"({"seen":{"result":{"a":1}}})"},
        TransformCase{"defaults: a top-level \"$nodes\" leaves the output",
                      R"({"expressions":[{"id":"1","key":"$nodes","value":"1"},{"id":"2","key":"k","value":"2"}]})",
                      "{}", false, R"({"k":2})"},
        TransformCase{"an input field of a number: the number, without \"$nodes\"",
                      shown_input(R"(,"inputField":"n")"), R"({"n":5})", true, R"({"seen":5})"},
        TransformCase{"an input field of an object without \"$nodes\" in the input: null",
                      shown_input(R"(,"inputField":"o")"), R"({"o":{"k":1}})", false,
                      R"({"seen":{"$nodes":null,"k":1}})"},
        TransformCase{"an array, single mode: objects get \"$nodes\", numbers stay",
                      shown_input(R"(,"inputField":"list")"), R"({"list":[{"k":1},2]})", true,
                      R"({"seen":[{"$nodes":{"in":{"list":[{"k":1},2]}},"k":1},2]})"},
        TransformCase{"a failing input field", shown_input(R"(,"inputField":"1 +")"), "{}", false,
                      R"x(error "Failed to evaluate expression: Parser error: Unexpected end of unary expression at (3, 3)")x"},
        TransformCase{"loop over an object from the input field",
                      shown_input(R"(,"inputField":"o","executionMode":"loop")"), R"({"o":{}})",
                      false, R"(error "Expected an array")"},
        TransformCase{"loop without an input field over an object input",
                      shown_input(R"(,"executionMode":"loop")"), R"({"a":1})", false,
                      R"(error "Expected an array")"},
        TransformCase{"loop over an empty array", times_ten(R"(,"inputField":"items","executionMode":"loop")"),
                      R"({"items":[]})", false, "[]", "[]"},
        TransformCase{"loop over an empty array into an output path",
                      times_ten(R"(,"inputField":"items","executionMode":"loop","outputPath":"k")"),
                      R"({"items":[]})", false, R"({"k":[]})", "[]"},
        TransformCase{"loop: one run per element, traced in order",
                      times_ten(R"(,"inputField":"items","executionMode":"loop")"),
                      R"({"items":[{"a":1},{"a":2},{"a":3}]})", false,
                      R"([{"v":10},{"v":20},{"v":30}])",
                      R"([{"v":{"result":10}},{"v":{"result":20}},{"v":{"result":30}}])"},
        TransformCase{"loop with passThrough: each output merged onto its element",
                      times_ten(R"(,"inputField":"items","executionMode":"loop","passThrough":true)"),
                      R"({"items":[{"a":1},{"a":2}]})", false,
                      R"([{"a":1,"v":10},{"a":2,"v":20}])"},
        TransformCase{"loop with passThrough and an output path: onto the node's input",
                      times_ten(R"(,"inputField":"items","executionMode":"loop","passThrough":true,"outputPath":"out")"),
                      R"({"items":[{"a":1}]})", false,
                      R"({"items":[{"a":1}],"out":[{"a":1,"v":10}]})"},
        TransformCase{"an output path of three keys",
                      times_ten(R"(,"outputPath":"p.q.r")"), R"({"a":1})", false,
                      R"({"p":{"q":{"r":{"v":10}}}})"},
        TransformCase{"passThrough with \"$nodes\" in the input: the walk strips it",
                      times_ten(R"(,"passThrough":true)"), R"({"a":1})", true,
                      R"({"a":1,"v":10})"},
        TransformCase{"loop: the second of three fails, the third never runs",
                      times_ten(R"(,"inputField":"items","executionMode":"loop")"),
                      R"({"items":[{"a":1},{"a":[]},{"a":3}]})", false,
                      // the failing run's own trace: nothing was computed in it
                      R"(error "Failed to evaluate expression: \"a * 10\"")", "{}"}));

// A table that matches only some elements: runs without trace data add no entry.
TEST(TransformAttributes, LoopTraceHoldsOnlyTheRunsThatTraced) {
  const std::string content =
      R"({"inputs":[{"id":"c","name":"N","field":"n"}],"outputs":[{"id":"o","name":"O","field":"small"}],)"
      R"("rules":[{"c":"< 10","o":"true"}],"hitPolicy":"first","inputField":"items","executionMode":"loop"})";
  const std::string doc = test::through_node("t", node_json("t", "decisionTableNode", content));
  const test::Outcome outcome =
      test::evaluate(doc, R"({"items":[{"n":1},{"n":50},{"n":3}]})", true);
  EXPECT_EQ(outcome.at("trace/t/output"), R"([{"small":true},null,{"small":true}])");
  EXPECT_EQ(outcome.at("trace/t/traceData"),
            R"([{"index":0,"reference_map":{"n":1},"rule":{"_id":"","n[c]":"< 10"}},)"
            R"({"index":0,"reference_map":{"n":3},"rule":{"_id":"","n[c]":"< 10"}}])");
}

// passThrough of a table that matches nothing: the node's input.
TEST(TransformAttributes, PassThroughOfNullIsTheInput) {
  const std::string content =
      R"({"inputs":[],"outputs":[],"rules":[],"hitPolicy":"first","passThrough":true})";
  const std::string doc = test::through_node("t", node_json("t", "decisionTableNode", content));
  EXPECT_EQ(test::evaluate(doc, R"({"a":1})").result(), R"({"a":1})");
}

}  // namespace
}  // namespace qel::engine
