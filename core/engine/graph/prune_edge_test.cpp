#include "core/engine/graph/prune_edge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qel::engine {
namespace {

// Nodes 0..count-1 and the edges given, in document order.
GraphSets graph(std::size_t count, const std::vector<std::pair<NodeIndex, NodeIndex>>& edges) {
  GraphSets sets;
  sets.reserve(count, edges.size());
  for (std::size_t i = 0; i < count; ++i) {
    sets.add_node(std::make_shared<const types::DecisionNode>(
        types::DecisionNode{types::SharedString(std::to_string(i)), types::SharedString("n"), {}}));
  }
  for (const auto& [source, target] : edges) {
    sets.add_edge(std::make_shared<const types::DecisionEdge>(), source, target);
  }
  return sets;
}

std::string present(const GraphSets& sets) {
  std::string nodes;
  for (NodeIndex i = 0; i < sets.node_slot_count(); ++i) {
    if (sets.node(i) != nullptr) nodes += std::to_string(i);
  }
  return nodes + " edges " + std::to_string(sets.edge_count());
}

struct PruneCase {
  const char* title;
  std::size_t nodes;
  std::vector<std::pair<NodeIndex, NodeIndex>> edges;
  EdgeIndex cut;
  std::string left;
};

class PruneRows : public ::testing::TestWithParam<PruneCase> {};

TEST_P(PruneRows, CascadeAsFarAsTheCutStrands) {
  const PruneCase& row = GetParam();
  GraphSets sets = graph(row.nodes, row.edges);
  prune_edge(sets, row.cut);
  EXPECT_EQ(present(sets), row.left) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PruneRows,
    ::testing::Values(
        // 0 → 1 → 2 and 0 → 3: cutting 0 → 1 takes 1 and 2; 0 still leads to 3.
        PruneCase{"downstream until a node is still fed", 4, {{0, 1}, {1, 2}, {0, 3}}, 0,
                  "03 edges 1"},
        // 0 → 1 → 2, 3 → 2: 2 is still fed by 3; 0, left without a way out, goes.
        PruneCase{"a node with another way in stays", 4, {{0, 1}, {1, 2}, {3, 2}}, 0,
                  "23 edges 1"},
        // 0 → 1 → 2 (the switch) → 3: cutting 2 → 3 strands 2, then 1, then 0.
        PruneCase{"upstream to the input node", 4, {{0, 1}, {1, 2}, {2, 3}}, 2, " edges 0"},
        // 0 → 1 → 2 → 3 and 0 → 4: the upstream cut stops at 0, which still leads to 4.
        PruneCase{"upstream until a node still leads somewhere", 5,
                  {{0, 1}, {1, 2}, {2, 3}, {0, 4}}, 2, "04 edges 1"},
        PruneCase{"an edge already cut", 2, {{0, 1}}, 5, "01 edges 1"}));

TEST(PruneEdge, CutsAChainOfAHundredThousandNodes) {
  constexpr std::size_t length = 100'000;
  std::vector<std::pair<NodeIndex, NodeIndex>> edges;
  for (NodeIndex i = 0; i + 1 < length; ++i) edges.emplace_back(i, i + 1);
  {
    GraphSets sets = graph(length, edges);
    // Downstream to the end; the first node, left without a way out, goes as well.
    prune_edge(sets, 0);
    EXPECT_EQ(sets.node_count(), 0u);
    EXPECT_EQ(sets.edge_count(), 0u);
  }
  GraphSets sets = graph(length, edges);
  prune_edge(sets, static_cast<EdgeIndex>(length - 2));  // upstream to the first node
  EXPECT_EQ(sets.node_count(), 0u);
  EXPECT_EQ(sets.edge_count(), 0u);
}

}  // namespace
}  // namespace qel::engine
