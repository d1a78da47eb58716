#include "core/engine/graph/graph_sets.h"

namespace qel::engine {

void GraphSets::reserve(std::size_t nodes, std::size_t edges) {
  nodes_.reserve(nodes);
  edges_.reserve(edges);
}

NodeIndex GraphSets::add_node(std::shared_ptr<const types::DecisionNode> node) {
  nodes_.push_back(NodeSlot{std::move(node)});
  ++live_nodes_;
  return static_cast<NodeIndex>(nodes_.size() - 1);
}

EdgeIndex GraphSets::add_edge(std::shared_ptr<const types::DecisionEdge> edge, NodeIndex source,
                              NodeIndex target) {
  const auto index = static_cast<EdgeIndex>(edges_.size());
  NodeSlot& from = nodes_[source];
  NodeSlot& to = nodes_[target];
  EdgeSlot slot{std::move(edge), source, target};
  slot.next_out = from.first_out;
  slot.next_in = to.first_in;
  if (from.first_out != no_graph_index) edges_[from.first_out].previous_out = index;
  if (to.first_in != no_graph_index) edges_[to.first_in].previous_in = index;
  from.first_out = index;
  to.first_in = index;
  edges_.push_back(std::move(slot));
  ++live_edges_;
  return index;
}

void GraphSets::remove_edge(EdgeIndex index) {
  if (index >= edges_.size() || !edges_[index].edge) return;
  EdgeSlot& slot = edges_[index];
  if (slot.previous_out != no_graph_index) {
    edges_[slot.previous_out].next_out = slot.next_out;
  } else {
    nodes_[slot.source].first_out = slot.next_out;
  }
  if (slot.next_out != no_graph_index) edges_[slot.next_out].previous_out = slot.previous_out;
  if (slot.previous_in != no_graph_index) {
    edges_[slot.previous_in].next_in = slot.next_in;
  } else {
    nodes_[slot.target].first_in = slot.next_in;
  }
  if (slot.next_in != no_graph_index) edges_[slot.next_in].previous_in = slot.previous_in;
  slot = EdgeSlot{};
  --live_edges_;
}

void GraphSets::remove_node(NodeIndex index) {
  if (index >= nodes_.size() || !nodes_[index].node) return;
  while (nodes_[index].first_out != no_graph_index) remove_edge(nodes_[index].first_out);
  while (nodes_[index].first_in != no_graph_index) remove_edge(nodes_[index].first_in);
  nodes_[index].node.reset();
  --live_nodes_;
}

}  // namespace qel::engine
