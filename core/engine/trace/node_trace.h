#pragma once

// The trace of an evaluation: one entry per node run (and per switch decision), keyed by node id,
// recording what went in, what came out, the node's own trace data, how long it took and in which
// order the nodes finished. Entries share their values with the walk.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/engine/nodes/node_result.h"
#include "core/types/decision/decision_content.h"
#include "core/types/support/object_map.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

struct NodeTrace {
  // The merged input without "$nodes"; null for an input node.
  types::Variable input;
  // Null for an output node and for a node that failed.
  types::Variable output;
  types::SharedString name;
  types::SharedString id;
  std::string performance;
  // The handler's trace data, or the trace of its error; none when it gave none.
  std::optional<types::Variable> trace_data;
  // How many entries the map held just before this one was recorded.
  std::uint32_t order = 0;
};

class TraceMap {
 public:
  // Sets the entry's order to the current size and stores it under its id, replacing an entry of
  // the same id in its place (the map then does not grow, so orders can repeat).
  void record(NodeTrace entry);

  std::size_t size() const noexcept { return entries_.size(); }
  const NodeTrace* find(std::string_view id) const { return entries_.find(id); }

  // An object keyed by node id, members in the order ids were first recorded.
  types::Variable to_variable() const;

 private:
  types::ObjectMap<NodeTrace> entries_;
};

// The trace of one finished node: called for every node the walk runs, before the walk looks at
// the result. Does nothing without a map, or for a switch node, whose entry is made when it is
// decided.
void record_node_trace(std::optional<TraceMap>& trace, const types::DecisionNode& node,
                       types::Variable plain_input, const NodeResult& result,
                       std::chrono::nanoseconds elapsed);

// An object with exactly input, output, name, id, performance, traceData (null when none) and
// order, inserted in that order.
types::Variable node_trace_to_variable(const NodeTrace& entry);

inline types::Variable trace_map_to_variable(const TraceMap& trace) { return trace.to_variable(); }

}  // namespace qel::engine
