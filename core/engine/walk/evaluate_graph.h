#pragma once

// evaluate_graph: evaluates one decision graph against an input, from its input node to the
// first output node that runs. It validates the graph (before the depth check), refuses a graph
// nested as deep as the evaluation allows, walks it, and yields the merged outputs of the nodes
// that end it, with the trace when the graph's configuration asks for one.
//
// Nodes run one after another on the calling coroutine's executor; the walk suspends only while
// a handler waits (a loader, a custom-node adapter, a function node, a nested decision).

#include <asio/awaitable.hpp>
#include <expected>

#include "core/engine/walk/decision_graph.h"
#include "core/engine/response/evaluation_error.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// The graph must outlive the operation; switch pruning changes its working sets.
asio::awaitable<GraphEvaluation> evaluate_graph(DecisionGraph& graph, types::Variable input);

}  // namespace qel::engine
