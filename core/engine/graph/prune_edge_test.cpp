#include "core/engine/graph/prune_edge.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qel::engine {
namespace {

// The cascade as it reads, recursively: the reference the iterative form must match.
void prune_recursively(GraphSets& sets, EdgeIndex edge) {
  if (sets.edge(edge) == nullptr) return;
  const NodeIndex source = sets.edge_source(edge);
  const NodeIndex target = sets.edge_target(edge);
  sets.remove_edge(edge);
  if (sets.incoming(target).empty()) {
    const std::vector<EdgeIndex> out(sets.outgoing(target).begin(), sets.outgoing(target).end());
    for (EdgeIndex next : out) prune_recursively(sets, next);
    sets.remove_node(target);
  }
  if (sets.outgoing(source).empty()) {
    const std::vector<EdgeIndex> in(sets.incoming(source).begin(), sets.incoming(source).end());
    for (EdgeIndex next : in) prune_recursively(sets, next);
    sets.remove_node(source);
  }
}

// Which nodes and edges are left, and each node's lists in order.
std::string shape(const GraphSets& sets) {
  std::string out;
  for (NodeIndex node = 0; node < sets.node_slot_count(); ++node) {
    if (sets.node(node) == nullptr) continue;
    out += std::to_string(node) + "[";
    for (EdgeIndex e : sets.outgoing(node)) out += std::to_string(e) + " ";
    out += "|";
    for (EdgeIndex e : sets.incoming(node)) out += std::to_string(e) + " ";
    out += "] ";
  }
  return out;
}

GraphSets random_dag(std::mt19937& random, int nodes, int edges) {
  GraphSets sets;
  for (int i = 0; i < nodes; ++i) {
    sets.add_node(std::make_shared<const types::DecisionNode>(
        types::DecisionNode{types::SharedString(std::to_string(i)), types::SharedString("n"),
                            types::OutputNodeContent{}}));
  }
  std::uniform_int_distribution<int> pick(0, nodes - 1);
  for (int i = 0; i < edges; ++i) {
    int a = pick(random);
    int b = pick(random);
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    sets.add_edge(std::make_shared<const types::DecisionEdge>(), static_cast<NodeIndex>(a),
                  static_cast<NodeIndex>(b));
  }
  return sets;
}

TEST(PruneEdge, MatchesTheRecursiveCascade) {
  std::mt19937 random(20261227);
  for (int round = 0; round < 300; ++round) {
    GraphSets iterative = random_dag(random, 2 + round % 12, round % 25);
    GraphSets recursive = iterative;
    std::uniform_int_distribution<int> cuts(1, 3);
    for (int cut = cuts(random); cut > 0 && iterative.edge_slot_count() > 0; --cut) {
      const auto edge = static_cast<EdgeIndex>(random() % iterative.edge_slot_count());
      prune_edge(iterative, edge);
      prune_recursively(recursive, edge);
      ASSERT_EQ(shape(iterative), shape(recursive)) << "round " << round;
    }
  }
}

// in → a → b, in → c: cutting in → a removes a and b; in keeps its edge to c and stays. Cutting
// in → c then leaves in without a way forward, so in goes too.
TEST(PruneEdge, CutTravelsDownAndUp) {
  GraphSets sets;
  for (int i = 0; i < 4; ++i) {
    sets.add_node(std::make_shared<const types::DecisionNode>());
  }
  const EdgeIndex in_a = sets.add_edge(std::make_shared<const types::DecisionEdge>(), 0, 1);
  sets.add_edge(std::make_shared<const types::DecisionEdge>(), 1, 2);
  const EdgeIndex in_c = sets.add_edge(std::make_shared<const types::DecisionEdge>(), 0, 3);
  prune_edge(sets, in_a);
  EXPECT_EQ(shape(sets), "0[2 |] 3[|2 ] ");
  prune_edge(sets, in_a);  // already gone
  prune_edge(sets, in_c);
  EXPECT_EQ(sets.node_count(), 0u);
  EXPECT_EQ(sets.edge_count(), 0u);
}

TEST(PruneEdge, LongChainsNeedNoDeepStack) {
  constexpr int length = 200'000;
  GraphSets sets;
  for (int i = 0; i < length; ++i) sets.add_node(std::make_shared<const types::DecisionNode>());
  for (int i = 1; i < length; ++i) {
    sets.add_edge(std::make_shared<const types::DecisionEdge>(), static_cast<NodeIndex>(i - 1),
                  static_cast<NodeIndex>(i));
  }
  prune_edge(sets, length / 2);
  EXPECT_EQ(sets.node_count(), 0u);
  EXPECT_EQ(sets.edge_count(), 0u);
}

}  // namespace
}  // namespace qel::engine
