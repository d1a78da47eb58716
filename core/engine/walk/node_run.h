#pragma once

// One evaluation's walk state and the two halves of running a node, around the moment where
// the walk may have to await the node's handler.

#include <chrono>
#include <asio/awaitable.hpp>
#include <cstdint>
#include <optional>

#include "core/engine/walk/decision_graph.h"
#include "core/engine/nodes/dispatch_node.h"
#include "core/engine/response/evaluation_error.h"
#include "core/engine/trace/node_trace.h"
#include "core/engine/walk/graph_walker.h"
#include "core/types/limits.h"

namespace qel::engine {

using WalkClock = std::chrono::steady_clock;

class GraphWalk {
 public:
  GraphWalk(DecisionGraph& graph, types::Variable input);

  // Runs node after node, as long as their handlers never wait. Gives the operation of the first
  // handler that must be awaited (its node is then pending: finish_pending takes its result), or
  // none when the walk is over: nothing is left to run, or an output node ran (the walk ends at
  // the first one, whatever is left on the stack). A failed node, a stop requested or a restart
  // past the limit fails the walk.
  std::expected<std::optional<asio::awaitable<NodeResult>>, EvaluationError> run_until_wait();
  // The pending node's result: whether the walk is over with it.
  std::expected<bool, EvaluationError> finish_pending(NodeResult result);

  DecisionGraphResponse response(WalkClock::time_point walk_start);

 private:
  struct StartedNode {
    NodeIndex index;
    std::shared_ptr<const types::DecisionNode> node;
    NodeRun run;
    types::Variable plain_input;
    WalkClock::time_point start;  // read only when the walk traces
  };

  // A restart past the limit fails the switch that asked for it.
  std::expected<std::optional<NodeIndex>, EvaluationError> next_node();
  // Pushes the node's successors and dispatches it; none when it already ran in an earlier pass.
  // A node past the evaluation's budget of node runs fails there.
  std::expected<std::optional<StartedNode>, EvaluationError> start_node(NodeIndex index);
  // Records the node's trace entry and stores its output without a top-level "$nodes"; a failed
  // node ends the walk with its error (and the whole trace so far, when tracing). So does a node
  // whose output, or whose trace entry added to the trace so far, expands past its budget
  // (`max_result_expansion_units`, `max_trace_expansion_units`): what the evaluation answers is
  // written out in full, and sharing makes that exponential in the number of nodes. Gives
  // whether the walk is over with this node.
  std::expected<bool, EvaluationError> finish_node(StartedNode started, NodeResult result);

 private:
  EvaluationError node_failure(types::SharedString node_id, BoxedError source);
  // What the node runs with: see node_input, and the two kinds that need less of it.
  NodeInput assembled_input(const types::DecisionNode& node, NodeIndex index) const;
  // Whether the response can still be written out in full with this node's result in it.
  bool fits_expansion_budgets(const types::Variable& plain_input, const NodeResult& result);

  DecisionGraph& graph_;
  types::Variable evaluation_input_;
  GraphWalker walker_;
  std::optional<TraceMap> trace_;
  // What the entries still to come may add to the trace.
  std::uint64_t trace_units_left_ = types::limits::max_trace_expansion_units;
  // The node whose handler is being awaited.
  std::optional<StartedNode> pending_;
};

}  // namespace qel::engine
