#pragma once

// DecisionEngine: the loader and the custom-node adapter every decision made from it uses. It
// never changes once made and may be shared between threads.

#include <asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/engine/decision/evaluation_json.h"
#include "core/engine/engine/evaluation_options.h"
#include "core/engine/loader/loader.h"
#include "core/engine/nodes/custom/custom_node_adapter.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

class DecisionEngine {
 public:
  // A NoopLoader and a NoopCustomNode.
  DecisionEngine();
  // Each handle given replaces its no-op default; a null one keeps the default.
  DecisionEngine(std::shared_ptr<Loader> loader, std::shared_ptr<CustomNodeAdapter> adapter);

  const std::shared_ptr<Loader>& loader() const noexcept { return loader_; }
  const std::shared_ptr<CustomNodeAdapter>& adapter() const noexcept { return adapter_; }

 private:
  std::shared_ptr<Loader> loader_;
  std::shared_ptr<CustomNodeAdapter> adapter_;
};

DecisionEngine new_decision_engine(std::shared_ptr<Loader> loader,
                                   std::shared_ptr<CustomNodeAdapter> adapter);

// Loads the decision under the key and evaluates it as a new Decision (with a cache of its own).
// A failed load completes with failure whose JSON is a string, the loader error's display text;
// the context is dropped and nothing is built.
asio::awaitable<EvaluationJson> evaluate_by_key(DecisionEngine engine, std::string key,
                                                types::Variable context,
                                                EvaluationOptions options);

}  // namespace qel::engine
