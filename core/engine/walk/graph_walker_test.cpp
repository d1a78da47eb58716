#include "core/engine/walk/graph_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/walk/evaluate_graph.h"
#include "core/engine/walk/walk_extensions.h"
#include "core/engine/walk/node_run.h"
#include "core/engine/nodes/unshared_insert.h"
#include "core/types/limits.h"
#include "core/types/variable/dotted_path.h"
#include "core/types/variable/trace_mode.h"

namespace qel::engine {
namespace {

using test::graph_text;
using test::value;
using types::Variable;

std::string text(const Variable& v) { return test::variable_text(v); }

DecisionGraph graph_of(const std::string& document_text) {
  auto graph = build_decision_graph(
      DecisionGraphConfig{default_node_extensions(), test::document(document_text), 0, 5, false});
  EXPECT_TRUE(graph.has_value());
  return std::move(*graph);
}

// The walker's next node, for graphs without switches (whose steps cannot fail).
std::optional<NodeIndex> next_of(GraphWalker& walker, DecisionGraph& graph) {
  std::optional<TraceMap> no_trace;
  return walker.next_node(graph, no_trace).value();
}

// Answers every custom node with its config, and records the input each one was handed
// ("$nodes" included when the walk adds it).
class FixedOutputs final : public CustomNodeAdapter {
 public:
  std::map<std::string, std::string> inputs;

  void debug(std::string& out) const override { out += "FixedOutputs"; }
  asio::awaitable<NodeResult> handle(CustomNodeRequest request) override {
    inputs[std::string(request.node.id.view())] = text(request.input);
    co_return NodeResponse{value(test::text_of(*request.node.config)), std::nullopt};
  }
};

// What a walk did, seen from outside: which nodes ran in which order (the trace's order), with
// which inputs (without "$nodes", as the trace records them, and as custom nodes were handed
// them), and the result.
struct Walked {
  std::vector<std::string> ran;
  std::map<std::string, std::string> plain_inputs;
  std::map<std::string, std::string> inputs;
  std::string result;
};

// Walks a graph_text document through evaluate_graph, every expression node of it made a
// custom node that answers `outputs[id]` (an object, array or scalar, its keys in byte order as
// JSON values keep them; {} when not given). The
// input node answers the evaluation's input, `outputs["in"]`.
Walked walk(const std::string& terse, const std::map<std::string, std::string>& outputs) {
  static const std::regex expression_node(
      R"re(\{"id":"([^"]+)","name":"([^"]*)","type":"expressionNode","content":\{"expressions":\[\]\}\})re");
  std::string document;
  std::size_t copied = 0;
  for (auto match = std::sregex_iterator(terse.begin(), terse.end(), expression_node);
       match != std::sregex_iterator(); ++match) {
    const std::string id = (*match)[1];
    auto output = outputs.find(id);
    document += terse.substr(copied, static_cast<std::size_t>(match->position()) - copied);
    document += R"({"id":")" + id + R"(","name":")" + std::string((*match)[2]) +
                R"(","type":"customNode","content":{"kind":"fixed","config":)" +
                (output == outputs.end() ? "{}" : output->second) + "}}";
    copied = static_cast<std::size_t>(match->position() + match->length());
  }
  document += terse.substr(copied);

  auto adapter = std::make_shared<FixedOutputs>();
  NodeExtensions extensions = default_node_extensions();
  extensions.adapter = adapter;
  auto graph = build_decision_graph(
      DecisionGraphConfig{std::move(extensions), test::document(document), 0, 5, true});
  EXPECT_TRUE(graph.has_value()) << document;
  auto in = outputs.find("in");
  GraphEvaluation outcome = test::run_to_end(
      evaluate_graph(*graph, value(in == outputs.end() ? "{}" : in->second)));
  Walked walked;
  if (!outcome) {
    ADD_FAILURE() << outcome.error().display();
    return walked;
  }
  walked.result = text(outcome->result);
  const Variable trace = trace_map_to_variable(*outcome->trace);
  std::vector<std::pair<std::int64_t, std::string>> order;
  for (const auto& [id, entry] : *(*trace.as_object())->read()) {
    const Variable* position = (*entry.as_object())->read()->find("order");
    order.emplace_back(std::stoll(text(*position)), std::string(id->view()));
    walked.plain_inputs[std::string(id->view())] = text(*(*entry.as_object())->read()->find("input"));
  }
  std::sort(order.begin(), order.end());
  for (const auto& [position, id] : order) walked.ran.push_back(id);
  walked.inputs = adapter->inputs;
  return walked;
}

class Walk : public ::testing::Test {
 protected:
  test::EngineConfigGuard config_guard_;
  void SetUp() override { engine_config().set_nodes_in_context(false); }
};

using Ran = std::vector<std::string>;

struct OrderCase {
  const char* title;
  std::string document;
  std::map<std::string, std::string> outputs;
  Ran ran;
  std::string result;
};

class WalkOrder : public Walk, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(WalkOrder, RunsNodesInStackOrder) {
  const OrderCase& row = GetParam();
  const Walked walked = walk(row.document, row.outputs);
  EXPECT_EQ(walked.ran, row.ran) << row.title;
  EXPECT_EQ(walked.result, row.result) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WalkOrder,
    ::testing::Values(
        OrderCase{"input, A, output",
                  graph_text({"in:input", "a:expression", "out:output"}, {"in>a", "a>out"}),
                  {{"in", R"({"q":0})"}, {"a", R"({"x":1})"}, {"out", R"({"x":1})"}},
                  Ran{"in", "a", "out"}, R"({"x":1})"},
        OrderCase{"output edge first: the walk ends before D",
                  graph_text({"in:input", "out:output", "d:expression"}, {"in>out", "in>d"}),
                  {{"in", R"({"o":1})"}, {"d", R"({"d":1})"}}, Ran{"in", "out"}, R"({"o":1})"},
        OrderCase{"dead end first: D runs and joins the result in index order",
                  graph_text({"in:input", "out:output", "d:expression"}, {"in>d", "in>out"}),
                  {{"in", R"({"k":"out","o":1})"}, {"d", R"({"d":1,"k":"d"})"}},
                  Ran{"in", "d", "out"}, R"({"k":"d","o":1,"d":1})"},
        OrderCase{"two output nodes: only the first reached runs",
                  graph_text({"in:input", "o1:output", "o2:output"}, {"in>o2", "in>o1"}),
                  {{"in", R"({"two":2})"}}, Ran{"in", "o2"},
                  R"({"two":2})"},
        OrderCase{"no output node: the stack runs empty, every dead end counts",
                  graph_text({"in:input", "a:expression", "b:expression", "c:expression"},
                             {"in>a", "a>b", "in>c"}),
                  {{"b", R"({"b":1})"}, {"c", R"({"c":1})"}, {"a", R"({"a":1})"}},
                  Ran{"in", "a", "b", "c"}, R"({"b":1,"c":1})"},
        OrderCase{"a node pulls its unvisited predecessors, first document edge's source first",
                  graph_text({"in:input", "x:expression", "p:expression", "q:expression",
                              "out:output"},
                             {"in>x", "p>x", "q>x", "x>out", "in>q", "in>p"}),
                  {}, Ran{"in", "p", "q", "x", "out"}, "{}"},
        OrderCase{"two edges to one successor: it runs once",
                  graph_text({"in:input", "a:expression", "out:output"},
                             {"in>a", "in>a", "a>out"}),
                  {{"a", R"({"a":1})"}, {"out", R"({"a":1})"}}, Ran{"in", "a", "out"},
                  R"({"a":1})"},
        OrderCase{"a predecessor the input node does not reach is pulled in",
                  graph_text({"in:input", "lost:expression", "out:output"}, {"in>out", "lost>out"}),
                  {}, Ran{"in", "lost", "out"}, "{}"},
        OrderCase{"an array output replaces the result; scalars are ignored",
                  graph_text({"in:input", "a:expression", "b:expression", "c:expression"},
                             {"in>a", "in>b", "in>c"}),
                  {{"a", R"({"a":1})"}, {"b", "[1,2]"}, {"c", "7"}}, Ran{"in", "a", "b", "c"},
                  "[1,2]"}));

struct InputCase {
  const char* title;
  std::string document;
  std::map<std::string, std::string> outputs;
  std::string node;
  std::string plain_input;
};

class WalkInput : public Walk, public ::testing::WithParamInterface<InputCase> {};

TEST_P(WalkInput, MergesPredecessorOutputs) {
  const InputCase& row = GetParam();
  const Walked walked = walk(row.document, row.outputs);
  EXPECT_EQ(walked.plain_inputs.at(row.node), row.plain_input) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WalkInput,
    ::testing::Values(
        InputCase{"the first document edge wins on shared keys",
                  graph_text({"in:input", "a:expression", "b:expression", "c:output"},
                             {"in>a", "in>b", "a>c", "b>c"}),
                  {{"a", R"({"a":1,"k":1})"}, {"b", R"({"b":2,"k":2})"}}, "c",
                  R"({"b":2,"k":1,"a":1})"},
        InputCase{"nested objects merge; null deletes",
                  graph_text({"in:input", "a:expression", "b:expression", "c:output"},
                             {"in>a", "in>b", "a>c", "b>c"}),
                  {{"a", R"({"o":{"x":1},"gone":null})"}, {"b", R"({"o":{"y":2},"gone":3})"}},
                  "c", R"({"o":{"y":2,"x":1}})"},
        InputCase{"string and number outputs contribute nothing",
                  graph_text({"in:input", "a:expression", "b:expression", "c:output"},
                             {"in>a", "in>b", "a>c", "b>c"}),
                  {{"a", R"("text")"}, {"b", "12"}}, "c", "{}"},
        InputCase{"an array output is the input",
                  graph_text({"in:input", "a:expression", "c:output"}, {"in>a", "a>c"}),
                  {{"a", "[1,{}]"}}, "c", "[1,{}]"}));

TEST_F(Walk, NodesInContextListsStoredOutputsByName) {
  engine_config().set_nodes_in_context(true);
  const Walked walked = walk(
      graph_text({"in:input:In", "a:expression:Same", "b:expression:Same", "c:expression:C",
                  "out:output:Out"},
                 {"in>a", "a>b", "b>c", "c>out"}),
      {{"in", R"({"i":0})"}, {"a", R"({"from":"a"})"}, {"b", R"({"from":"b"})"}, {"c", "[1]"}});
  EXPECT_EQ(walked.inputs.at("b"),
            R"({"from":"a","$nodes":{"In":{"i":0},"Same":{"from":"a"}}})");
  // Two nodes of one name: one output under it.
  EXPECT_EQ(walked.inputs.at("c"),
            R"({"from":"b","$nodes":{"In":{"i":0},"Same":{"from":"b"}}})");
  // An array input gets no "$nodes".
  EXPECT_EQ(walked.plain_inputs.at("out"), "[1]");
  EXPECT_EQ(walked.result, "[1]");
  EXPECT_EQ(walked.plain_inputs.at("b"), R"({"from":"a"})");
}

// Inputs handed out keep the "$nodes" they were given; the walker copies its list before
// changing it while any of them still holds it.
TEST_F(Walk, HeldNodesListsDoNotChange) {
  engine_config().set_nodes_in_context(true);
  const DecisionGraph graph =
      graph_of(graph_text({"in:input", "a:expression", "b:output"}, {"in>a", "a>b"}));
  GraphWalker walker(graph);
  walker.set_node_data(0, NodeData{value(R"({"i":1})"), types::SharedString("in")});
  const NodeInput held = walker.node_input(graph, 1);
  walker.set_node_data(1, NodeData{value(R"({"a":1})"), types::SharedString("a")});
  EXPECT_EQ(text(held.input), R"({"i":1,"$nodes":{"in":{"i":1}}})");
  EXPECT_EQ(text(walker.node_input(graph, 2).input),
            R"({"a":1,"$nodes":{"in":{"i":1},"a":{"a":1}}})");
}

// The result merges objects of end nodes without writing into the outputs they stored (their
// trace entries show them as they were).
TEST_F(Walk, ResultLeavesStoredOutputsAlone) {
  auto adapter = std::make_shared<FixedOutputs>();
  NodeExtensions extensions = default_node_extensions();
  extensions.adapter = adapter;
  auto graph = build_decision_graph(DecisionGraphConfig{
      std::move(extensions),
      test::document(graph_text({"in:input", R"j(a:custom:a:{"kind":"k","config":{"o":{"x":1}}})j",
                                 R"j(b:custom:b:{"kind":"k","config":{"o":{"y":2}}})j"},
                                {"in>a", "in>b"})),
      0, 5, true});
  ASSERT_TRUE(graph);
  GraphEvaluation outcome = test::run_to_end(evaluate_graph(*graph, value("{}")));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(text(outcome->result), R"({"o":{"x":1,"y":2}})");
  const Variable trace = trace_map_to_variable(*outcome->trace);
  EXPECT_EQ(text(*types::variable_dot_get(trace, "a.output")), R"({"o":{"x":1}})");
  EXPECT_EQ(text(*types::variable_dot_get(trace, "b.output")), R"({"o":{"y":2}})");
}

// A restart begins a new pass over the same graph, keeping what ran; the walk refuses to go on
// past the limit rather than end with the result of an unfinished pass.
TEST_F(Walk, RestartsKeepOutputsAndStopAtTheLimit) {
  DecisionGraph graph =
      graph_of(graph_text({"in:input", "a:expression", "b:output"}, {"in>a", "a>b"}));
  GraphWalker walker(graph);
  ASSERT_EQ(next_of(walker, graph), 0u);
  walker.push_successors(graph, 0);
  walker.set_node_data(0, NodeData{value("{}"), types::SharedString("in")});
  ASSERT_EQ(next_of(walker, graph), 1u);
  ASSERT_TRUE(walker.restart(graph, 1));
  EXPECT_FALSE(walker.is_visited(1));
  EXPECT_EQ(next_of(walker, graph), 0u);  // from the input node again
  EXPECT_TRUE(walker.has_node_data(0));
  for (std::uint64_t i = 1; i < types::limits::max_walk_restarts; ++i) {
    ASSERT_TRUE(walker.restart(graph, 1));
  }
  EXPECT_EQ(walker.restarts(), types::limits::max_walk_restarts);
  auto refused = walker.restart(graph, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().switch_node, 1u);
  EXPECT_EQ(refused.error().display(), "Walk restart limit exceeded");
}

TEST(StripNodesMember, CopiesSharedObjectsFirst) {
  Variable stored = value(R"({"$nodes":{"a":1},"k":2})");
  Variable handed_on = stored;
  strip_nodes_member(handed_on);
  EXPECT_EQ(text(handed_on), R"({"k":2})");
  EXPECT_EQ(text(stored), R"({"$nodes":{"a":1},"k":2})");
  Variable alone = value(R"({"$nodes":1})");
  strip_nodes_member(alone);
  EXPECT_EQ(text(alone), "{}");
  Variable array = value(R"([{"$nodes":1}])");
  strip_nodes_member(array);
  EXPECT_EQ(text(array), R"([{"$nodes":1}])");
}

}  // namespace
}  // namespace qel::engine
