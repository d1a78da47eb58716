#include "core/engine/engine/decision_engine.h"

#include "core/engine/decision/decision.h"

namespace qel::engine {

DecisionEngine::DecisionEngine() : DecisionEngine(nullptr, nullptr) {}

DecisionEngine::DecisionEngine(std::shared_ptr<Loader> loader,
                               std::shared_ptr<CustomNodeAdapter> adapter)
    : loader_(loader ? std::move(loader) : std::make_shared<NoopLoader>()),
      adapter_(adapter ? std::move(adapter) : std::make_shared<NoopCustomNode>()) {}

DecisionEngine new_decision_engine(std::shared_ptr<Loader> loader,
                                   std::shared_ptr<CustomNodeAdapter> adapter) {
  return DecisionEngine(std::move(loader), std::move(adapter));
}

asio::awaitable<EvaluationJson> evaluate_by_key(DecisionEngine engine, std::string key,
                                                types::Variable context,
                                                EvaluationOptions options) {
  LoadResult loaded = co_await engine.loader()->load(key);
  if (!loaded) co_return std::unexpected(types::JsonValue(loaded.error().display()));
  Decision decision = create_decision(engine, std::move(*loaded));
  EvaluationJson outcome = co_await evaluate_decision(std::move(decision), std::move(context), options);
  co_return outcome;
}

}  // namespace qel::engine
