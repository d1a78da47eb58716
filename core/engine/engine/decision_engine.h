#pragma once

// DecisionEngine: the loader and the custom-node adapter every decision made from it uses. It
// never changes once made and may be shared between threads.

#include <memory>

#include "core/engine/loader/loader.h"
#include "core/engine/nodes/custom/custom_node_adapter.h"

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

}  // namespace qel::engine
