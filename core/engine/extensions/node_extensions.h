#pragma once

// The handles every node of one evaluation shares, nested decisions included: the JavaScript
// runtime of version-2 function nodes, the cache of compiled JSON-Schema validators, the loader
// and the custom-node adapter. Copying NodeExtensions shares the handles.
//
// The two cells belong to one evaluation (and its nested decisions), which runs on one thread,
// so filling them needs no lock; the cache inside the validator cell may be shared further (a
// Decision's cache serves all its evaluations) and guards itself.

#include <memory>
#include <stop_token>

#include "core/engine/extensions/evaluation_budget.h"
#include "core/engine/loader/loader.h"
#include "core/engine/nodes/custom/custom_node_adapter.h"

namespace qel::engine {

class ValidatorCache;
class FunctionRuntime;     // made by the function-node layer
class FunctionNodeRunner;  // the JavaScript engine's two version handlers
class NestedEvaluator;     // the walk, for decisions nodes evaluate

// The runner of function nodes (the JavaScript engine registered for the process when the cell
// was made), and the function-node runtime once the first version-2 function node of the
// evaluation has made it; every later function node of the evaluation uses the same one.
struct FunctionRuntimeCell {
  std::shared_ptr<FunctionNodeRunner> runner;
  std::shared_ptr<FunctionRuntime> runtime;
};

class ValidatorCacheCell {
 public:
  ValidatorCacheCell() = default;
  explicit ValidatorCacheCell(std::shared_ptr<ValidatorCache> cache) : cache_(std::move(cache)) {}

  bool holds_cache() const noexcept { return cache_ != nullptr; }
  // The cache, made empty on first use when the cell started empty.
  ValidatorCache& get_or_create();

 private:
  std::shared_ptr<ValidatorCache> cache_;
};

struct NodeExtensions {
  std::shared_ptr<FunctionRuntimeCell> function_runtime;
  std::shared_ptr<ValidatorCacheCell> validator_cache;
  std::shared_ptr<Loader> loader;
  std::shared_ptr<CustomNodeAdapter> adapter;
  std::shared_ptr<EvaluationBudget> budget = std::make_shared<EvaluationBudget>();
  std::shared_ptr<const NestedEvaluator> nested;
  // The evaluation's EvaluationOptions::stop.
  std::stop_token stop = {};
};


}  // namespace qel::engine
