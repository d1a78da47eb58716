#include <variant>
#include <vector>

#include "core/engine/graph/graph_building.h"

namespace qel::engine {

bool graph_has_cycle(const GraphSets& sets) {
  // A depth-first search from every node in index order, each node's edges in outgoing-list
  // order: the order of the recursive search, with the recursion held in a list so that a chain
  // of any length costs heap, not stack.
  enum class Mark : std::uint8_t { Unseen, Discovered, Finished };
  struct Frame {
    NodeIndex node;
    GraphSets::EdgeList::Iterator next_edge;
  };
  std::vector<Mark> marks(sets.node_slot_count(), Mark::Unseen);
  std::vector<Frame> path;
  path.reserve(sets.node_slot_count());
  for (NodeIndex start = 0; start < sets.node_slot_count(); ++start) {
    if (sets.node(start) == nullptr || marks[start] != Mark::Unseen) continue;
    marks[start] = Mark::Discovered;
    path.push_back({start, sets.outgoing(start).begin()});
    while (!path.empty()) {
      Frame& frame = path.back();
      if (frame.next_edge == sets.outgoing(frame.node).end()) {
        marks[frame.node] = Mark::Finished;
        path.pop_back();
        continue;
      }
      const NodeIndex target = sets.edge_target(*frame.next_edge++);
      if (marks[target] == Mark::Discovered) return true;
      if (marks[target] == Mark::Unseen) {
        marks[target] = Mark::Discovered;
        path.push_back({target, sets.outgoing(target).begin()});
      }
    }
  }
  return false;
}

std::expected<void, GraphValidationError> validate_graph_sets(const GraphSets& sets) {
  std::uint32_t inputs = 0;
  for (NodeIndex index = 0; index < sets.node_slot_count(); ++index) {
    const types::DecisionNode* node = sets.node(index);
    if (node != nullptr && std::holds_alternative<types::InputNodeContent>(node->kind)) ++inputs;
  }
  if (inputs != 1) return std::unexpected(GraphValidationError::InvalidInputCount{inputs});
  if (graph_has_cycle(sets)) return std::unexpected(GraphValidationError::CyclicGraph{});
  return {};
}

}  // namespace qel::engine
