#include "core/engine/walk/decision_graph.h"

#include <utility>

#include "core/engine/graph/graph_building.h"

namespace qel::engine {

DecisionGraph::DecisionGraph(std::shared_ptr<const DecisionPlan> plan, DecisionGraphConfig config)
    : config(std::move(config)), plan_(std::move(plan)) {}

GraphSets& DecisionGraph::working_to_prune() {
  if (!pruned_) pruned_.emplace(initial());
  return *pruned_;
}

std::expected<DecisionGraph, GraphValidationError> build_decision_graph(
    DecisionGraphConfig config) {
  std::shared_ptr<const DecisionPlan> plan = plan_of(config.content);
  if (!plan->graph_sets()) return std::unexpected(plan->graph_sets().error());
  return DecisionGraph(std::move(plan), std::move(config));
}

std::expected<void, GraphValidationError> validate_decision_graph(const DecisionGraph& graph) {
  if (!graph.is_pruned()) return graph.plan()->validation();
  return validate_graph_sets(graph.working());
}

}  // namespace qel::engine
