#include "core/engine/extensions/node_extensions.h"

#include "core/engine/nodes/function/function_node.h"
#include "core/engine/schema/validator_cache.h"

namespace qel::engine {

ValidatorCache& ValidatorCacheCell::get_or_create() {
  if (!cache_) cache_ = std::make_shared<ValidatorCache>();
  return *cache_;
}

NodeExtensions default_node_extensions() {
  return NodeExtensions{std::make_shared<FunctionRuntimeCell>(
                            FunctionRuntimeCell{registered_function_node_runner(), nullptr}),
                        std::make_shared<ValidatorCacheCell>(), std::make_shared<NoopLoader>(),
                        std::make_shared<NoopCustomNode>(), std::make_shared<EvaluationBudget>()};
}

}  // namespace qel::engine
