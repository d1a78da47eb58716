#pragma once

// The handles an evaluation starts with. The walk is the evaluation's NestedEvaluator: decision
// nodes and function code reach it through the extensions, not by depending on the walk.

#include <memory>

#include "core/engine/extensions/nested_evaluator.h"
#include "core/engine/extensions/node_extensions.h"

namespace qel::engine {

// Two new cells (the function cell with the registered function-node runner), a NoopLoader, a
// NoopCustomNode, a full budget and the walk as the nested evaluator.
NodeExtensions default_node_extensions();

// The handles of one evaluation of a decision: its own function cell and budget, a validator
// cell holding `validators` (the decision's, kept across evaluations; empty when null), the
// loader and the adapter.
NodeExtensions evaluation_extensions(std::shared_ptr<ValidatorCache> validators,
                                     std::shared_ptr<Loader> loader,
                                     std::shared_ptr<CustomNodeAdapter> adapter);

// The walk as a NestedEvaluator; it holds no state, so one serves every evaluation.
const std::shared_ptr<const NestedEvaluator>& walk_nested_evaluator();

}  // namespace qel::engine
