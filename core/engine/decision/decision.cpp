#include "core/engine/decision/decision.h"

#include "core/engine/response/response_json.h"
#include "core/engine/walk/evaluate_graph.h"
#include "core/engine/walk/walk_extensions.h"
#include "core/types/support/expected.h"

namespace qel::engine {

Decision::Decision(std::shared_ptr<const types::DecisionContent> content,
                   std::shared_ptr<Loader> loader, std::shared_ptr<CustomNodeAdapter> adapter)
    : content_(std::move(content)),
      loader_(std::move(loader)),
      adapter_(std::move(adapter)),
      plan_(plan_of(content_)) {}

Decision create_decision(const DecisionEngine& engine,
                         std::shared_ptr<const types::DecisionContent> content) {
  return Decision(std::move(content), engine.loader(), engine.adapter());
}

asio::awaitable<EvaluationJson> evaluate_decision(Decision decision, types::Variable context,
                                                  EvaluationOptions options) {
  // Compiled validators stay with the decision; the function runtime is the evaluation's own.
  NodeExtensions extensions = evaluation_extensions(decision.validator_cache(), decision.loader(),
                                                    decision.adapter());
  extensions.stop = options.stop;
  auto graph = build_decision_graph(DecisionGraphConfig{std::move(extensions), decision.content(),
                                                        0, options.max_depth,
                                                        options.trace != TraceMode::None});
  if (!graph) {
    co_return std::unexpected(
        error_json(EvaluationError::InvalidGraph{std::move(graph.error())}, options.trace));
  }
  GraphEvaluation outcome = co_await evaluate_graph(*graph, std::move(context));
  if (!outcome) co_return std::unexpected(error_json(std::move(outcome.error()), options.trace));
  co_return response_json(std::move(*outcome), options.trace);
}

asio::awaitable<EvaluationJson> evaluate_by_key(DecisionEngine engine, std::string key,
                                                types::Variable context,
                                                EvaluationOptions options) {
  LoadResult loaded = co_await engine.loader()->load(key);
  if (!loaded) co_return failed_load(loaded.error());
  Decision decision = create_decision(engine, std::move(*loaded));
  EvaluationJson outcome = co_await evaluate_decision(std::move(decision), std::move(context), options);
  co_return outcome;
}

EvaluationJson failed_load(const LoaderError& error) {
  return std::unexpected(types::JsonValue(error.display()));
}

std::expected<void, GraphValidationError> validate_decision(const Decision& decision) {
  const DecisionPlan& plan = *decision.plan();
  if (!plan.graph_sets()) return std::unexpected(plan.graph_sets().error());
  return plan.validation();
}

}  // namespace qel::engine
