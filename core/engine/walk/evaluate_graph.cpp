#include "core/engine/walk/evaluate_graph.h"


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

// Handlers that never wait are run by the walk itself, outside this frame, so that the frame
// holds no more than the walk and the operation awaited.
asio::awaitable<GraphEvaluation> evaluate_graph(DecisionGraph& graph, types::Variable input) {
  const WalkClock::time_point walk_start = WalkClock::now();
  QEL_CO_TRY(check_graph(graph));
  GraphWalk walk(graph, std::move(input));
  while (true) {
    auto waiting = walk.run_until_wait();
    if (!waiting) co_return std::unexpected(std::move(waiting.error()));
    if (!*waiting) break;
    NodeResult result = co_await std::move(**waiting);
    auto over = walk.finish_pending(std::move(result));
    if (!over) co_return std::unexpected(std::move(over.error()));
    if (*over) break;
  }
  co_return walk.response(walk_start);
}

}  // namespace qel::engine
