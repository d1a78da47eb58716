#pragma once

// GraphWalker: the mechanics of one walk over a decision graph: which node runs next, what each
// node receives, and what the walk yields.
//
// The order is that of a last-in, first-out stack seeded with the input node. A popped node whose
// predecessors have not all been visited goes back under them, so they run first (the source of
// the first incoming edge in document order on top); a node that runs pushes its successors (the
// target of its first outgoing edge in document order on top). Each node runs at most once per
// evaluation, also across restarts.

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/walk/decision_graph.h"
#include "core/engine/trace/node_trace.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

struct NodeData {
  types::Variable output;
  types::SharedString name;
};

// The input a node runs with, and the same without "$nodes" (what its trace entry records and a
// decided switch passes on).
struct NodeInput {
  types::Variable input;
  types::Variable plain;
};

// A walk that would start over once more than the limit allows (see limits.h); the switch
// whose decision asked for the restart fails.
struct RestartLimitExceeded {
  NodeIndex switch_node;
  // "Walk restart limit exceeded".
  std::string display() const;
};

class GraphWalker {
 public:
  // new_graph_walker: reads nodes_in_context from EngineConfig once, for the whole walk.
  explicit GraphWalker(const DecisionGraph& graph);
  // Hands the slots and the stack back to the thread's kept storage, emptied.
  ~GraphWalker();
  GraphWalker(const GraphWalker&) = delete;
  GraphWalker& operator=(const GraphWalker&) = delete;

  // One step: the index of the next node to run, or none when the walk is over (the stack is
  // empty, or a popped index refers to no node). A switch met for the first time is decided
  // within the step, which may prune the graph, record the switch's trace entry and restart.
  std::expected<std::optional<NodeIndex>, RestartLimitExceeded> next_node(
      DecisionGraph& graph, std::optional<TraceMap>& trace);

  // Pushes the targets of the node's outgoing edges, in outgoing-list order.
  void push_successors(const DecisionGraph& graph, NodeIndex index);

  // The merged outputs of the node's predecessors: later merges win, taken in incoming-list
  // order, so the first edge in document order prevails. With nodes_in_context and an object,
  // the input also carries "$nodes": each stored output under its node's name.
  NodeInput node_input(const DecisionGraph& graph, NodeIndex index) const;
  // The merged outputs alone: the plain input. Shares a stored output where merging would copy
  // it unchanged; never write into it.
  types::Variable merged_outputs(const DecisionGraph& graph, NodeIndex index) const;
  // The node input made from the merged outputs.
  NodeInput node_input_of(types::Variable merged) const;

  bool has_node_data(NodeIndex index) const noexcept {
    return index < storage_.slots.size() && storage_.slots[index].data.has_value();
  }
  const NodeData* node_data(NodeIndex index) const noexcept {
    return has_node_data(index) ? &*storage_.slots[index].data : nullptr;
  }
  void set_node_data(NodeIndex index, NodeData data);

  // The merged outputs of the visited nodes without outgoing edges, in index order. Objects it
  // merges into are copied first, so no stored output (nor its trace entry) changes.
  types::Variable graph_result(const DecisionGraph& graph) const;

  // Starts a new pass after a switch pruned the working graph: clears the visited set and the
  // stack and seeds it with the input nodes still present. Stored outputs, decided switches and
  // the trace stay. Each switch is decided once, so a walk restarts at most once per switch.
  std::expected<void, RestartLimitExceeded> restart(const DecisionGraph& graph,
                                                    NodeIndex switch_node);

  bool is_visited(NodeIndex index) const noexcept {
    return index < storage_.slots.size() && storage_.slots[index].visited;
  }
  bool is_decided_switch(NodeIndex index) const noexcept;
  void mark_switch_decided(NodeIndex index);
  std::uint64_t restarts() const noexcept { return restarts_; }
  bool nodes_in_context() const noexcept { return nodes_in_context_; }

 private:
  // What the walk knows of one node slot.
  struct NodeSlot {
    std::optional<NodeData> data;
    // The slot whose output was stored next, while "$nodes" has not taken it in yet.
    NodeIndex next_stored = no_graph_index;
    bool visited = false;
    bool decided_switch = false;
  };
  // The slots (by node index) and the stack: the thread keeps them for its next walks, so that
  // a walk of a graph it has seen before allocates neither.
  struct Storage {
    std::vector<NodeSlot> slots;
    std::vector<NodeIndex> stack;
  };
  static std::vector<Storage>& idle_storage();
  static Storage take_storage();
  static void keep_storage(Storage storage) noexcept;

  void seed_with_input_nodes(const GraphSets& working);
  NodeSlot& slot(NodeIndex index);
  // "$nodes" with every output stored so far, in the order they were stored.
  const types::Variable& nodes_member() const;

  Storage storage_;
  std::uint64_t restarts_ = 0;
  bool nodes_in_context_;
  // "$nodes": every stored output under its node's name, taken in only when a node input first
  // needs it (most walks never do: an input node, an output node without a schema), in the order
  // the outputs were stored. Node inputs share it; it is copied before a change only while one of
  // them still holds it, so a chain of n nodes costs n insertions, not n² copies.
  mutable types::Variable nodes_;
  // The stored outputs "$nodes" has not taken in yet, as a list through the slots.
  mutable NodeIndex first_untaken_ = no_graph_index;
  NodeIndex last_stored_ = no_graph_index;
};

}  // namespace qel::engine
