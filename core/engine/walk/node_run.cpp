#include "core/engine/walk/node_run.h"

#include <variant>

#include "core/engine/nodes/unshared_insert.h"
#include "core/engine/trace/duration_text.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/types/support/expected.h"
#include "core/types/variable/expansion.h"

namespace qel::engine {
namespace {

using types::Variable;

std::chrono::nanoseconds elapsed_since(WalkClock::time_point start) {
  const auto elapsed = WalkClock::now() - start;
  return elapsed.count() < 0 ? std::chrono::nanoseconds(0)
                             : std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

}  // namespace

GraphWalk::GraphWalk(DecisionGraph& graph, Variable input)
    : graph_(graph), evaluation_input_(std::move(input)), walker_(graph) {
  if (graph.config.trace) trace_.emplace();
}

std::expected<std::optional<NodeIndex>, EvaluationError> GraphWalk::next_node() {
  auto next = walker_.next_node(graph_, trace_);
  if (!next) {
    return std::unexpected(node_failure(graph_.initial().node(next.error().switch_node)->id,
                                        BoxedError(next.error())));
  }
  return *next;
}

EvaluationError GraphWalk::node_failure(types::SharedString node_id, BoxedError source) {
  std::optional<Variable> trace;
  if (trace_) trace = trace_->to_variable();
  return EvaluationError::NodeError{std::move(node_id), std::move(source), std::move(trace)};
}

std::expected<std::optional<asio::awaitable<NodeResult>>, EvaluationError>
GraphWalk::run_until_wait() {
  while (true) {
    QEL_ASSIGN_OR_RETURN(const std::optional<NodeIndex> index, next_node());
    if (!index) return std::nullopt;
    if (graph_.config.extensions.stop.stop_requested()) {
      return std::unexpected(EvaluationError::NodeError{
          graph_.working().node_record(*index)->id, BoxedError::message("Evaluation stopped"),
          std::nullopt});
    }
    QEL_ASSIGN_OR_RETURN(std::optional<StartedNode> started, start_node(*index));
    if (!started) continue;
    if (!started->run.is_ready()) {
      asio::awaitable<NodeResult> operation = std::move(started->run).take_pending();
      pending_.emplace(std::move(*started));
      return operation;
    }
    NodeResult result = std::move(started->run).take_ready();
    QEL_ASSIGN_OR_RETURN(const bool over, finish_node(std::move(*started), std::move(result)));
    if (over) return std::nullopt;
  }
}

std::expected<bool, EvaluationError> GraphWalk::finish_pending(NodeResult result) {
  StartedNode started = std::move(*pending_);
  pending_.reset();
  return finish_node(std::move(started), std::move(result));
}

std::expected<std::optional<GraphWalk::StartedNode>, EvaluationError> GraphWalk::start_node(
    NodeIndex index) {
  walker_.push_successors(graph_, index);
  if (walker_.has_node_data(index)) return std::nullopt;
  // A node's time is its trace entry's alone.
  const WalkClock::time_point start = trace_ ? WalkClock::now() : WalkClock::time_point();
  const std::shared_ptr<const types::DecisionNode>& node = graph_.working().node_record(index);
  if (!graph_.config.extensions.budget->take_node_run()) {
    return std::unexpected(node_failure(node->id, BoxedError(NodeRunLimitExceeded{})));
  }
  NodeInput input = assembled_input(*node, index);
  NodeContext context = new_node_context(graph_.config, *node, std::move(input.input));
  NodeRun run = dispatch_node(node, std::move(context), evaluation_input_, input.plain,
                              graph_.plan(), index);
  return StartedNode{index, node, std::move(run), std::move(input.plain), start};
}

NodeInput GraphWalk::assembled_input(const types::DecisionNode& node, NodeIndex index) const {
  // An input node passes the evaluation's input on: what the walk would assemble for it is
  // dropped unseen, so it is not assembled.
  if (std::holds_alternative<types::InputNodeContent>(node.kind)) return NodeInput{};
  // An output node without a schema passes its input on, and what it hands on loses its
  // "$nodes": only a schema would see them, so the plain input serves as both.
  if (const auto* output = std::get_if<types::OutputNodeContent>(&node.kind);
      output != nullptr && !output->schema) {
    Variable plain = walker_.merged_outputs(graph_, index);
    return NodeInput{plain, plain};
  }
  return walker_.node_input(graph_, index);
}

std::expected<bool, EvaluationError> GraphWalk::finish_node(StartedNode started,
                                                            NodeResult result) {
  const std::chrono::nanoseconds elapsed =
      trace_ ? elapsed_since(started.start) : std::chrono::nanoseconds(0);
  const types::DecisionNode& node = *started.node;
  // Before the trace entry is made, which shares the output.
  if (result) strip_nodes_member(result->output);
  if (result && !fits_expansion_budgets(started.plain_input, result)) {
    result = std::unexpected(
        NodeError{node.id, BoxedError::message(expression::isolate_error_text(expression::IsolateError::result_too_large())), std::nullopt});
  }
  record_node_trace(trace_, node, std::move(started.plain_input), result, elapsed);
  if (!result) {
    return std::unexpected(
        node_failure(std::move(result.error().node_id), std::move(result.error().source)));
  }
  walker_.set_node_data(started.index, NodeData{std::move(result->output), node.name});
  return std::holds_alternative<types::OutputNodeContent>(node.kind);
}

bool GraphWalk::fits_expansion_budgets(const Variable& plain_input, const NodeResult& result) {
  if (!types::expanded_units_within(result->output, types::limits::max_result_expansion_units)) {
    return false;
  }
  if (!trace_) return true;
  for (const Variable* part : {&plain_input, &result->output,
                               result->trace_data ? &*result->trace_data : nullptr}) {
    if (part == nullptr) continue;
    const std::optional<std::uint64_t> units = types::expanded_units_within(*part, trace_units_left_);
    if (!units) return false;
    trace_units_left_ -= *units;
  }
  return true;
}

DecisionGraphResponse GraphWalk::response(WalkClock::time_point walk_start) {
  Variable result = walker_.graph_result(graph_);
  return DecisionGraphResponse{duration_text(elapsed_since(walk_start)), std::move(result),
                               std::move(trace_)};
}

}  // namespace qel::engine
