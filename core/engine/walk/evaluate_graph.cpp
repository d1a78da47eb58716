#include "core/engine/walk/evaluate_graph.h"

#include <variant>

#include "core/engine/walk/node_run.h"
#include "core/types/support/expected.h"

namespace qel::engine {
namespace {

std::expected<void, EvaluationError> check_graph(const DecisionGraph& graph) {
  if (auto valid = validate_decision_graph(graph); !valid) {
    return std::unexpected(EvaluationError::InvalidGraph{std::move(valid.error())});
  }
  if (graph.config.iteration >= graph.config.max_depth) {
    return std::unexpected(EvaluationError::DepthLimitExceeded{});
  }
  return {};
}

}  // namespace

asio::awaitable<GraphEvaluation> evaluate_graph(DecisionGraph& graph, types::Variable input) {
  const WalkClock::time_point walk_start = WalkClock::now();
  QEL_CO_TRY(check_graph(graph));
  GraphWalk walk(graph, std::move(input));
  while (true) {
    QEL_CO_ASSIGN_OR_RETURN(const std::optional<NodeIndex> index, walk.next_node());
    if (!index) break;
    if (graph.config.extensions.stop.stop_requested()) {
      co_return std::unexpected(EvaluationError::NodeError{
          graph.working().node_record(*index)->id, BoxedError::message("Evaluation stopped"),
          std::nullopt});
    }
    QEL_CO_ASSIGN_OR_RETURN(std::optional<GraphWalk::StartedNode> started, walk.start_node(*index));
    if (!started) continue;
    // Handlers that never wait have their result already; no coroutine runs for them. (No
    // co_await inside a conditional expression: GCC 12 mishandles its temporaries.)
    std::optional<NodeResult> result;
    if (started->run.is_ready()) {
      result.emplace(std::move(started->run).take_ready());
    } else {
      result.emplace(co_await std::move(started->run).take_pending());
    }
    // The walk ends at the first output node that runs, whatever is left on the stack.
    const bool ends_walk = std::holds_alternative<types::OutputNodeContent>(started->node->kind);
    QEL_CO_TRY(walk.finish_node(*index, std::move(*started), std::move(*result)));
    if (ends_walk) break;
  }
  co_return walk.response(walk_start);
}

}  // namespace qel::engine
