#include "core/engine/decision/decision.h"

#include "core/engine/compiled/compiled_decision.h"
#include "core/engine/nodes/function/function_node.h"
#include "core/engine/response/response_json.h"
#include "core/engine/schema/validator_cache.h"
#include "core/engine/walk/evaluate_graph.h"
#include "core/types/support/expected.h"

namespace qel::engine {

Decision::Decision(std::shared_ptr<const types::DecisionContent> content,
                   std::shared_ptr<Loader> loader, std::shared_ptr<CustomNodeAdapter> adapter,
                   std::shared_ptr<ValidatorCache> validator_cache)
    : content_(std::move(content)),
      loader_(std::move(loader)),
      adapter_(std::move(adapter)),
      validator_cache_(std::move(validator_cache)),
      compiled_(std::make_shared<const CompiledDecision>(content_)) {}

Decision create_decision(const DecisionEngine& engine,
                         std::shared_ptr<const types::DecisionContent> content) {
  return Decision(std::move(content), engine.loader(), engine.adapter(),
                  std::make_shared<ValidatorCache>());
}

asio::awaitable<EvaluationJson> evaluate_decision(Decision decision, types::Variable context,
                                                  EvaluationOptions options) {
  // Compiled validators stay with the decision; the function runtime is the evaluation's own.
  NodeExtensions extensions{
      std::make_shared<FunctionRuntimeCell>(
          FunctionRuntimeCell{registered_function_node_runner(), nullptr}),
      std::make_shared<ValidatorCacheCell>(decision.validator_cache()), decision.loader(),
      decision.adapter(), options.stop};
  auto graph = build_decision_graph(DecisionGraphConfig{std::move(extensions), decision.content(),
                                                        0, options.max_depth,
                                                        options.trace != TraceMode::None,
                                                        decision.compiled()});
  if (!graph) {
    co_return std::unexpected(
        error_json(EvaluationError::InvalidGraph{std::move(graph.error())}, options.trace));
  }
  GraphEvaluation outcome = co_await evaluate_graph(*graph, std::move(context));
  if (!outcome) co_return std::unexpected(error_json(std::move(outcome.error()), options.trace));
  co_return response_json(std::move(*outcome), options.trace);
}

std::expected<void, GraphValidationError> validate_decision(const Decision& decision) {
  QEL_ASSIGN_OR_RETURN(const DecisionGraph graph,
                       build_decision_graph(DecisionGraphConfig{default_node_extensions(),
                                                                decision.content(), 0, 1, false,
                                                                decision.compiled()}));
  return validate_decision_graph(graph);
}

}  // namespace qel::engine
