#pragma once

// What an evaluation ends with: a DecisionGraphResponse, or an EvaluationError.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <expected>

#include "core/engine/errors/boxed_error.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/engine/trace/node_trace.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

struct DecisionGraphResponse {
  // The duration text of the whole walk, validation included.
  std::string performance;
  // The merged outputs of the end nodes of the last pass.
  types::Variable result;
  // Present exactly when the evaluation traces.
  std::optional<TraceMap> trace;
};

class EvaluationError {
 public:
  struct NodeError {
    types::SharedString node_id;
    BoxedError source;
    // The evaluation's whole trace so far, when it traces.
    std::optional<types::Variable> trace;
  };
  struct DepthLimitExceeded {};
  struct InvalidGraph {
    GraphValidationError source;
  };
  using Variant = std::variant<NodeError, DepthLimitExceeded, InvalidGraph>;

  template <class Alternative>
    requires std::is_constructible_v<Variant, Alternative&&>
  EvaluationError(Alternative&& alternative)  // NOLINT: each variant is an EvaluationError
      : variant_(std::forward<Alternative>(alternative)) {}

  const Variant& variant() const& noexcept { return variant_; }
  Variant&& variant() && noexcept { return std::move(variant_); }

  // The source's display text for NodeError, "Depth limit exceeded", "Invalid graph".
  std::string display() const;

 private:
  Variant variant_;
};

// What walking one decision graph yields: the response, or the evaluation error.
using GraphEvaluation = std::expected<DecisionGraphResponse, EvaluationError>;

}  // namespace qel::engine
