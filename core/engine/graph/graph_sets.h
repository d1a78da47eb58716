#pragma once

// The node and edge sets of a decision graph: slots with stable indices, and for each node its
// outgoing and incoming edges as linked lists.
//
// Slot i holds the i-th node of the document. A new edge goes to the front of its source's
// outgoing list and of its target's incoming list, so both lists hold the edges in reverse
// document order: the edge that comes last in the document comes first. The walk's orders are
// stated in that order. Removing an edge or a node empties its slot and keeps every other index
// and the order of the remaining edges.
//
// The records are shared with the document; copying the sets copies indices, links and
// reference counts only.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/types/decision/decision_content.h"

namespace qel::engine {

using NodeIndex = std::uint32_t;
using EdgeIndex = std::uint32_t;
inline constexpr std::uint32_t no_graph_index = ~std::uint32_t{0};

class GraphSets {
  struct NodeSlot {
    std::shared_ptr<const types::DecisionNode> node;  // null: removed
    EdgeIndex first_out = no_graph_index;
    EdgeIndex first_in = no_graph_index;
  };
  struct EdgeSlot {
    std::shared_ptr<const types::DecisionEdge> edge;  // null: removed
    NodeIndex source = no_graph_index;
    NodeIndex target = no_graph_index;
    EdgeIndex next_out = no_graph_index;
    EdgeIndex previous_out = no_graph_index;
    EdgeIndex next_in = no_graph_index;
    EdgeIndex previous_in = no_graph_index;
  };

 public:
  // The edges of one node's outgoing or incoming list, front to back. The list must not change
  // while it is walked; collect the indices first to remove edges.
  class EdgeList {
   public:
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = EdgeIndex;
      using difference_type = std::ptrdiff_t;

      Iterator() = default;
      Iterator(const GraphSets* sets, EdgeIndex at, bool outgoing)
          : sets_(sets), at_(at), outgoing_(outgoing) {}
      EdgeIndex operator*() const noexcept { return at_; }
      Iterator& operator++() noexcept {
        const EdgeSlot& slot = sets_->edges_[at_];
        at_ = outgoing_ ? slot.next_out : slot.next_in;
        return *this;
      }
      Iterator operator++(int) noexcept {
        Iterator before = *this;
        ++*this;
        return before;
      }
      friend bool operator==(const Iterator& a, const Iterator& b) noexcept {
        return a.at_ == b.at_;
      }

     private:
      const GraphSets* sets_ = nullptr;
      EdgeIndex at_ = no_graph_index;
      bool outgoing_ = true;
    };

    EdgeList(const GraphSets* sets, EdgeIndex head, bool outgoing)
        : sets_(sets), head_(head), outgoing_(outgoing) {}
    Iterator begin() const noexcept { return {sets_, head_, outgoing_}; }
    Iterator end() const noexcept { return {sets_, no_graph_index, outgoing_}; }
    bool empty() const noexcept { return head_ == no_graph_index; }

   private:
    const GraphSets* sets_;
    EdgeIndex head_;
    bool outgoing_;
  };

  void reserve(std::size_t nodes, std::size_t edges);
  NodeIndex add_node(std::shared_ptr<const types::DecisionNode> node);
  EdgeIndex add_edge(std::shared_ptr<const types::DecisionEdge> edge, NodeIndex source,
                     NodeIndex target);

  // Removing what is already gone does nothing. A removed node takes its edges along.
  void remove_edge(EdgeIndex edge);
  void remove_node(NodeIndex node);

  // One past the highest slot ever used; indices below it may refer to removed nodes.
  std::size_t node_slot_count() const noexcept { return nodes_.size(); }
  std::size_t edge_slot_count() const noexcept { return edges_.size(); }
  std::size_t node_count() const noexcept { return live_nodes_; }
  std::size_t edge_count() const noexcept { return live_edges_; }

  // Null for a removed node or an index out of range.
  const types::DecisionNode* node(NodeIndex index) const noexcept {
    return index < nodes_.size() ? nodes_[index].node.get() : nullptr;
  }
  // The shared record, empty for a removed node: for what must hold on to the node (its content).
  const std::shared_ptr<const types::DecisionNode>& node_record(NodeIndex index) const noexcept {
    static const std::shared_ptr<const types::DecisionNode> removed;
    return index < nodes_.size() ? nodes_[index].node : removed;
  }
  const types::DecisionEdge* edge(EdgeIndex index) const noexcept {
    return index < edges_.size() ? edges_[index].edge.get() : nullptr;
  }
  NodeIndex edge_source(EdgeIndex index) const noexcept { return edges_[index].source; }
  NodeIndex edge_target(EdgeIndex index) const noexcept { return edges_[index].target; }

  // Empty for a removed node.
  EdgeList outgoing(NodeIndex index) const noexcept {
    return {this, index < nodes_.size() ? nodes_[index].first_out : no_graph_index, true};
  }
  EdgeList incoming(NodeIndex index) const noexcept {
    return {this, index < nodes_.size() ? nodes_[index].first_in : no_graph_index, false};
  }

 private:
  std::vector<NodeSlot> nodes_;
  std::vector<EdgeSlot> edges_;
  std::size_t live_nodes_ = 0;
  std::size_t live_edges_ = 0;
};

}  // namespace qel::engine
