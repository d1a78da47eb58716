#pragma once

// NestedEvaluator: how a node evaluates a further decision, one level deeper, with the
// evaluation's shared handles: the decision node, and the evaluations function code starts.
// The walk provides it through the evaluation's NodeExtensions, so that node kinds never depend
// on the walk.

#include <asio/awaitable.hpp>
#include <expected>

#include "core/engine/extensions/graph_config.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/engine/response/evaluation_error.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

class NestedEvaluator {
 public:
  virtual ~NestedEvaluator() = default;

  // The document's graph (from its plan), walked on the input: MissingNode when the graph
  // cannot be built, else what the walk yields.
  virtual asio::awaitable<std::expected<GraphEvaluation, GraphValidationError>> evaluate(
      DecisionGraphConfig config, types::Variable input) const = 0;
};

}  // namespace qel::engine
