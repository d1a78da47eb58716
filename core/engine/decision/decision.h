#pragma once

// Decision: one decision document made ready for evaluation, with the engine's loader and
// adapter. It never changes once made and may be shared between threads; its evaluations may run
// at once on different threads and share only the document with its plan (the graph, the
// compiled texts and the validator cache), and the two handles.

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>

#include "core/engine/decision/evaluation_json.h"
#include "core/engine/engine/decision_engine.h"
#include "core/engine/engine/evaluation_options.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/engine/plan/decision_plan.h"
#include "core/types/decision/decision_content.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

class ValidatorCache;

class Decision {
 public:
  Decision(std::shared_ptr<const types::DecisionContent> content, std::shared_ptr<Loader> loader,
           std::shared_ptr<CustomNodeAdapter> adapter);

  const std::shared_ptr<const types::DecisionContent>& content() const noexcept {
    return content_;
  }
  const std::shared_ptr<Loader>& loader() const noexcept { return loader_; }
  const std::shared_ptr<CustomNodeAdapter>& adapter() const noexcept { return adapter_; }
  // The plan's: compiled validators are kept with the document.
  const std::shared_ptr<ValidatorCache>& validator_cache() const noexcept {
    return plan_->validator_cache();
  }
  // The document's plan: what every evaluation of it shares.
  const std::shared_ptr<const DecisionPlan>& plan() const noexcept { return plan_; }

 private:
  std::shared_ptr<const types::DecisionContent> content_;
  std::shared_ptr<Loader> loader_;
  std::shared_ptr<CustomNodeAdapter> adapter_;
  std::shared_ptr<const DecisionPlan> plan_;
};

// Never fails; the document is checked when its graph is built.
Decision create_decision(const DecisionEngine& engine,
                         std::shared_ptr<const types::DecisionContent> content);

// Builds the graph, walks it on the context and shapes the outcome: the success JSON of the
// response, or the failure JSON of the error, traces written in options.trace. A graph that
// cannot be built fails with InvalidGraph before the depth limit is looked at.
asio::awaitable<EvaluationJson> evaluate_decision(Decision decision, types::Variable context,
                                                  EvaluationOptions options);
// The same evaluation, its response left as the walk made it (for response_json, or a writer of
// the same JSON's text); a failure is its JSON as above. Not for other threads.
asio::awaitable<EvaluationResponse> evaluate_decision_response(Decision decision,
                                                               types::Variable context,
                                                               EvaluationOptions options);

// Loads the decision under the key and evaluates it as a Decision of the loaded document (whose
// plan the document keeps). A failed load completes with failure whose JSON is a string, the
// loader error's display text; the context is dropped and nothing is built.
asio::awaitable<EvaluationJson> evaluate_by_key(DecisionEngine engine, std::string key,
                                                types::Variable context,
                                                EvaluationOptions options);

// How a failed load ends an evaluation by key: failure whose JSON is the error's display text.
std::unexpected<types::JsonValue> failed_load(const LoaderError& error);

// Builds and validates the graph, running no node: MissingNode, InvalidInputCount or
// CyclicGraph.
std::expected<void, GraphValidationError> validate_decision(const Decision& decision);

}  // namespace qel::engine
