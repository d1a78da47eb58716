#include "core/engine/engine/decision_engine.h"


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

}  // namespace qel::engine
