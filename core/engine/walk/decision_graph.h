#pragma once

// DecisionGraph: one evaluation's graph of a decision. The plan's sets are the graph as built
// and are shared by every evaluation of the document; the walk reads them until a switch
// prunes, when the evaluation takes a copy of its own that the pruning cuts down. Restoring
// drops the copy and undoes all pruning.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "core/engine/extensions/graph_config.h"
#include "core/engine/graph/graph_sets.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/engine/plan/decision_plan.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

class DecisionGraph {
 public:
  // The plan's sets must have been built.
  DecisionGraph(std::shared_ptr<const DecisionPlan> plan, DecisionGraphConfig config);

  const GraphSets& initial() const noexcept { return *plan_->graph_sets(); }
  const GraphSets& working() const noexcept { return pruned_ ? *pruned_ : initial(); }
  // The working sets, to be pruned: the evaluation's own copy, made on first use.
  GraphSets& working_to_prune();
  bool is_pruned() const noexcept { return pruned_.has_value(); }
  void restore_working() noexcept { pruned_.reset(); }

  const std::shared_ptr<const DecisionPlan>& plan() const noexcept { return plan_; }

  DecisionGraphConfig config;

 private:
  std::shared_ptr<const DecisionPlan> plan_;
  std::optional<GraphSets> pruned_;
};

// The document's graph, from its plan (made now when the document has none): MissingNode when
// it could not be built.
std::expected<DecisionGraph, GraphValidationError> build_decision_graph(DecisionGraphConfig config);

// InvalidInputCount unless exactly one input node is left in the working sets; CyclicGraph when
// they hold any directed cycle. Unpruned, that is the plan's own validation, made once.
std::expected<void, GraphValidationError> validate_decision_graph(const DecisionGraph& graph);

}  // namespace qel::engine
