#pragma once

// dispatch_node: runs one node according to its kind. The walk calls it once per node run,
// right after new_node_context.
//
// Handlers that never wait (input and output nodes, and the kinds that only compute) are plain
// functions whose result is there when dispatch_node returns; only the kinds that wait on
// something outside the evaluation (a loader, a custom-node adapter, a function node, a nested
// decision) give an operation to await. A graph without such nodes runs without a coroutine
// frame per node.

#include <asio/awaitable.hpp>
#include <memory>
#include <utility>
#include <variant>

#include "core/engine/graph/graph_sets.h"
#include "core/engine/nodes/node_context.h"
#include "core/engine/plan/decision_plan.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

class NodeRun {
 public:
  NodeRun(NodeResult ready) : state_(std::move(ready)) {}                        // NOLINT
  NodeRun(asio::awaitable<NodeResult> pending) : state_(std::move(pending)) {}  // NOLINT

  bool is_ready() const noexcept { return std::holds_alternative<NodeResult>(state_); }
  NodeResult take_ready() && { return std::move(std::get<NodeResult>(state_)); }
  asio::awaitable<NodeResult> take_pending() && {
    return std::move(std::get<asio::awaitable<NodeResult>>(state_));
  }

 private:
  std::variant<NodeResult, asio::awaitable<NodeResult>> state_;
};

// `node` must be the record the context was built for, at `index` of the document that
// `plan` was made for. The evaluation input is what an input node passes on instead of its
// assembled input; the plain input (without "$nodes") is what a decided switch passes on.
NodeRun dispatch_node(const std::shared_ptr<const types::DecisionNode>& node,
                      NodeContext context, const types::Variable& evaluation_input,
                      const types::Variable& plain_input,
                      const std::shared_ptr<const DecisionPlan>& plan, NodeIndex index);

}  // namespace qel::engine
