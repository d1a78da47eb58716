#pragma once

// The decision of a switch node, made inside the walker's step the first time the walk takes
// the switch: its statements are evaluated on the switch's input, the statements that hold are
// chosen, and every outgoing edge that carries no chosen statement is cut (with the cascade of
// prune_edge). The switch's trace entry is recorded then, before anything is cut. Which
// statements hold is the switch node's own (nodes/switch/switch_node.h).

#include <chrono>
#include <optional>
#include <vector>

#include "core/engine/walk/decision_graph.h"
#include "core/engine/trace/node_trace.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

class GraphWalker;

// Decides the switch at `index` and gives whether any edge was cut. The trace entry is timed
// from `step_start`, the start of the walker's current step.
bool decide_switch(const GraphWalker& walker, DecisionGraph& graph,
                   std::optional<TraceMap>& trace, NodeIndex index,
                   std::chrono::steady_clock::time_point step_start);

}  // namespace qel::engine
