#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/walk/decision_graph.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/walk/walk_extensions.h"

namespace qel::engine {
namespace {

using test::document;

std::string node(std::string_view id, std::string_view type) {
  return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(id) + R"(","type":")" +
         std::string(type) + R"("})";
}

std::string edge(std::string_view id, std::string_view source, std::string_view target) {
  return R"({"id":")" + std::string(id) + R"(","sourceId":")" + std::string(source) +
         R"(","targetId":")" + std::string(target) + R"("})";
}

std::string graph_document(const std::vector<std::string>& nodes,
                           const std::vector<std::string>& edges) {
  std::string text = R"({"nodes":[)";
  for (std::size_t i = 0; i < nodes.size(); ++i) text += (i ? "," : "") + nodes[i];
  text += R"(],"edges":[)";
  for (std::size_t i = 0; i < edges.size(); ++i) text += (i ? "," : "") + edges[i];
  return text + "]}";
}

std::expected<DecisionGraph, GraphValidationError> build(std::string_view text) {
  return build_decision_graph(DecisionGraphConfig{default_node_extensions(), document(text), 0, 5, false});
}

// What building and then validating a document gives: "valid" or the error's validate text.
std::string outcome_of(std::string_view text) {
  auto graph = build(text);
  if (!graph) return graph.error().to_json_text();
  auto valid = validate_decision_graph(*graph);
  return valid ? "valid" : valid.error().to_json_text();
}

struct GraphCase {
  const char* title;
  std::string document;
  std::string outcome;
};

class GraphOutcome : public ::testing::TestWithParam<GraphCase> {};

TEST_P(GraphOutcome, BuildsAndValidates) {
  EXPECT_EQ(outcome_of(GetParam().document), GetParam().outcome) << GetParam().title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GraphOutcome,
    ::testing::Values(
        GraphCase{"no nodes", graph_document({}, {}), R"({"type":"invalidInputCount","nodeCount":0})"},
        GraphCase{"input without output is valid", graph_document({node("in", "inputNode")}, {}),
                  "valid"},
        GraphCase{"input to output",
                  graph_document({node("in", "inputNode"), node("out", "outputNode")},
                                 {edge("e", "in", "out")}),
                  "valid"},
        GraphCase{"two input nodes",
                  graph_document({node("a", "inputNode"), node("b", "inputNode")}, {}),
                  R"({"type":"invalidInputCount","nodeCount":2})"},
        GraphCase{"duplicated id, both input nodes",
                  graph_document({node("a", "inputNode"), node("a", "inputNode"),
                                  node("o", "outputNode")},
                                 {edge("e", "a", "o")}),
                  R"({"type":"invalidInputCount","nodeCount":2})"},
        GraphCase{"unknown source and target: the source is reported",
                  graph_document({node("in", "inputNode")}, {edge("e", "x", "y")}),
                  R"({"type":"missingNode","nodeId":"x"})"},
        GraphCase{"unknown target",
                  graph_document({node("in", "inputNode")}, {edge("e", "in", "y\\\"z")}),
                  R"({"type":"missingNode","nodeId":"y\"z"})"},
        GraphCase{"the first bad edge decides",
                  graph_document({node("in", "inputNode")},
                                 {edge("e1", "in", "first"), edge("e2", "second", "in")}),
                  R"({"type":"missingNode","nodeId":"first"})"},
        GraphCase{"missing node before input count",
                  graph_document({}, {edge("e", "x", "y")}),
                  R"({"type":"missingNode","nodeId":"x"})"},
        GraphCase{"edge to itself, unreachable",
                  graph_document({node("in", "inputNode"), node("loop", "outputNode")},
                                 {edge("e", "loop", "loop")}),
                  R"({"type":"cyclicGraph"})"},
        GraphCase{"cycle of three",
                  graph_document({node("in", "inputNode"), node("a", "outputNode"),
                                  node("b", "outputNode")},
                                 {edge("e1", "in", "a"), edge("e2", "a", "b"),
                                  edge("e3", "b", "in")}),
                  R"({"type":"cyclicGraph"})"},
        GraphCase{"diamond is not a cycle",
                  graph_document({node("in", "inputNode"), node("a", "outputNode"),
                                  node("b", "outputNode"), node("c", "outputNode")},
                                 {edge("e1", "in", "a"), edge("e2", "in", "b"),
                                  edge("e3", "a", "c"), edge("e4", "b", "c")}),
                  "valid"},
        GraphCase{"input count before cycle",
                  graph_document({node("a", "outputNode")}, {edge("e", "a", "a")}),
                  R"({"type":"invalidInputCount","nodeCount":0})"}));

TEST(DecisionGraph, EdgesListInReverseDocumentOrder) {
  auto graph = build(graph_document(
      {node("in", "inputNode"), node("a", "outputNode"), node("b", "outputNode"),
       node("c", "outputNode")},
      {edge("e1", "in", "a"), edge("e2", "in", "b"), edge("e3", "in", "c"), edge("e4", "a", "c")}));
  ASSERT_TRUE(graph);
  std::vector<std::string> outgoing;
  for (EdgeIndex e : graph->working().outgoing(0)) outgoing.emplace_back(graph->working().edge(e)->id.view());
  EXPECT_EQ(outgoing, (std::vector<std::string>{"e3", "e2", "e1"}));
  std::vector<std::string> incoming;
  for (EdgeIndex e : graph->working().incoming(3)) incoming.emplace_back(graph->working().edge(e)->id.view());
  EXPECT_EQ(incoming, (std::vector<std::string>{"e4", "e3"}));
}

TEST(DecisionGraph, DuplicateIdJoinsTheLastNode) {
  auto graph = build(graph_document({node("in", "inputNode"), node("d", "outputNode"),
                                     node("d", "outputNode")},
                                    {edge("e", "in", "d")}));
  ASSERT_TRUE(graph);
  EXPECT_EQ(graph->working().node_count(), 3u);
  EXPECT_EQ(graph->working().edge_target(*graph->working().outgoing(0).begin()), 2u);
  EXPECT_TRUE(graph->working().incoming(1).empty());
}

// Removing edges and nodes keeps every index and the order of the remaining edges, and restoring
// the working sets from the initial ones undoes it.
TEST(DecisionGraph, RemovalKeepsOrderAndRestoreUndoesIt) {
  auto graph = build(graph_document(
      {node("in", "inputNode"), node("a", "outputNode"), node("b", "outputNode"),
       node("c", "outputNode")},
      {edge("e1", "in", "a"), edge("e2", "in", "b"), edge("e3", "in", "c"), edge("e4", "b", "c")}));
  ASSERT_TRUE(graph);
  auto ids = [&](const GraphSets::EdgeList& list) {
    std::string out;
    for (EdgeIndex e : list) out += std::string(graph->working().edge(e)->id.view()) + " ";
    return out;
  };
  graph->working_to_prune().remove_edge(1);  // e2
  EXPECT_EQ(ids(graph->working().outgoing(0)), "e3 e1 ");
  graph->working_to_prune().remove_node(2);  // b, with e4
  EXPECT_EQ(graph->working().node(2), nullptr);
  EXPECT_EQ(ids(graph->working().incoming(3)), "e3 ");
  EXPECT_EQ(graph->working().node_count(), 3u);
  EXPECT_EQ(graph->working().edge_count(), 2u);
  graph->working_to_prune().remove_node(2);  // already gone
  graph->working_to_prune().remove_edge(1);
  EXPECT_EQ(graph->working().edge_count(), 2u);
  graph->restore_working();
  EXPECT_EQ(ids(graph->working().outgoing(0)), "e3 e2 e1 ");
  EXPECT_EQ(graph->working().node_count(), 4u);
}

// A chain of 100,000 nodes validates, and with one edge back to its start is reported as cyclic,
// without the search running out of stack.
TEST(DecisionGraph, LongChainsNeedNoDeepStack) {
  constexpr int length = 100'000;
  std::vector<std::string> nodes{node("n0", "inputNode")};
  std::vector<std::string> edges;
  for (int i = 1; i < length; ++i) {
    nodes.push_back(node("n" + std::to_string(i), "outputNode"));
    edges.push_back(edge("e" + std::to_string(i), "n" + std::to_string(i - 1), "n" + std::to_string(i)));
  }
  EXPECT_EQ(outcome_of(graph_document(nodes, edges)), "valid");
  edges.push_back(edge("back", "n" + std::to_string(length - 1), "n0"));
  EXPECT_EQ(outcome_of(graph_document(nodes, edges)), R"({"type":"cyclicGraph"})");
}

struct ErrorTextCase {
  GraphValidationError error;
  std::string display;
  std::string debug;
  std::string json;
};

TEST(GraphValidationError, TextsAndJson) {
  const std::vector<ErrorTextCase> cases = {
      {GraphValidationError::InvalidInputCount{2}, "Invalid input node count: 2",
       "InvalidInputCount(2)", R"({"nodeCount":2,"type":"invalidInputCount"})"},
      {GraphValidationError::CyclicGraph{}, "Cyclic graph detected", "CyclicGraph",
       R"({"type":"cyclicGraph"})"},
      {GraphValidationError::MissingNode{"a\"b"}, "Missing node", R"(MissingNode("a\"b"))",
       R"({"nodeId":"a\"b","type":"missingNode"})"},
  };
  for (const ErrorTextCase& row : cases) {
    EXPECT_EQ(row.error.display(), row.display);
    EXPECT_EQ(graph_error_display(row.error), row.display);
    EXPECT_EQ(row.error.debug(), row.debug);
    EXPECT_EQ(test::text_of(row.error.to_json()), row.json);
  }
}

}  // namespace
}  // namespace qel::engine
