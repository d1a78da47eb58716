#pragma once

// The decision node: evaluates a further decision, found by key through the loader, on the
// node's input, one level deeper, with the same walk and the evaluation's shared handles. The
// nested result is the node's output; the nested trace is its trace data. A nested failure
// becomes this node's error with the innermost message.
//
// The loader is asked on every run (every element of a loop); the nested graph is built by the
// first run of a node run that gets past the loader and kept for the later runs of the same node
// run, each of which sees it unpruned.

#include <asio/awaitable.hpp>
#include <memory>
#include <optional>

#include "core/engine/walk/decision_graph.h"
#include "core/engine/nodes/node_context.h"

namespace qel::engine {

// One node run's nested graph, shared by all handler runs of that node run.
struct NestedGraphCell {
  std::optional<DecisionGraph> graph;
};

struct DecisionNodeRunContent {
  std::shared_ptr<const types::DecisionNodeContent> content;
  std::shared_ptr<NestedGraphCell> nested_graph;
};

using DecisionNodeContext = TypedNodeContext<DecisionNodeRunContent>;

asio::awaitable<NodeResult> decision_node_handle(DecisionNodeContext context);

// Before the next run of the same node run: undoes the pruning of the nested graph.
void restore_nested_graph(const DecisionNodeContext& context);

}  // namespace qel::engine
