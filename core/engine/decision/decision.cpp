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

namespace {

// The evaluation's graph, or the failure JSON of a graph that cannot be built.
std::expected<DecisionGraph, types::JsonValue> evaluation_graph(const Decision& decision,
                                                                const EvaluationOptions& options) {
  // Compiled validators stay with the decision; the function runtime is the evaluation's own.
  NodeExtensions extensions = evaluation_extensions(decision.validator_cache(), decision.loader(),
                                                    decision.adapter());
  extensions.stop = options.stop;
  auto graph = build_decision_graph(DecisionGraphConfig{std::move(extensions), decision.content(),
                                                        0, options.max_depth,
                                                        options.trace != TraceMode::None});
  if (!graph) {
    return std::unexpected(
        error_json(EvaluationError::InvalidGraph{std::move(graph.error())}, options.trace));
  }
  return std::move(*graph);
}

// The success as the response form's caller receives it.
DecisionGraphResponse as_walked(DecisionGraphResponse response, TraceMode) { return response; }

// Both forms walk the graph themselves, rather than one awaiting the other: a coroutine frame
// fewer per evaluation.
template <class Outcome, class Shape>
asio::awaitable<Outcome> evaluate_shaped(Decision decision, types::Variable context,
                                         EvaluationOptions options, Shape shape) {
  auto graph = evaluation_graph(decision, options);
  if (!graph) co_return std::unexpected(std::move(graph.error()));
  GraphEvaluation outcome = co_await evaluate_graph(*graph, std::move(context));
  if (!outcome) co_return std::unexpected(error_json(std::move(outcome.error()), options.trace));
  co_return shape(std::move(*outcome), options.trace);
}

}  // namespace

asio::awaitable<EvaluationJson> evaluate_decision(Decision decision, types::Variable context,
                                                  EvaluationOptions options) {
  return evaluate_shaped<EvaluationJson>(std::move(decision), std::move(context),
                                         std::move(options), response_json);
}

asio::awaitable<EvaluationResponse> evaluate_decision_response(Decision decision,
                                                               types::Variable context,
                                                               EvaluationOptions options) {
  return evaluate_shaped<EvaluationResponse>(std::move(decision), std::move(context),
                                             std::move(options), as_walked);
}

asio::awaitable<EvaluationJson> evaluate_by_key(DecisionEngine engine, std::string key,
                                                types::Variable context,
                                                EvaluationOptions options) {
  LoadResult loaded = co_await engine.loader()->load(key);
  if (!loaded) co_return failed_load(loaded.error());
  auto evaluation = evaluate_decision(create_decision(engine, std::move(*loaded)),
                                      std::move(context), std::move(options));
  co_return co_await std::move(evaluation);
}

std::unexpected<types::JsonValue> failed_load(const LoaderError& error) {
  return std::unexpected(types::JsonValue(error.display()));
}

std::expected<void, GraphValidationError> validate_decision(const Decision& decision) {
  const DecisionPlan& plan = *decision.plan();
  if (!plan.graph_sets()) return std::unexpected(plan.graph_sets().error());
  return plan.validation();
}

}  // namespace qel::engine
