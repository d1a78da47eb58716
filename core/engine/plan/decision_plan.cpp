#include "core/engine/plan/decision_plan.h"

#include "core/engine/graph/graph_building.h"
#include "core/engine/schema/validator_cache.h"

namespace qel::engine {

DecisionPlan::DecisionPlan(const types::DecisionContent& content)
    : content_(content),
      sets_(build_graph_sets(content)),
      validation_(sets_ ? validate_graph_sets(*sets_) : std::expected<void, GraphValidationError>()),
      compiled_(content),
      validator_cache_(std::make_shared<ValidatorCache>()) {}

DecisionPlan::~DecisionPlan() = default;

std::shared_ptr<const DecisionPlan> plan_of(
    const std::shared_ptr<const types::DecisionContent>& content) {
  static const auto no_document = std::make_shared<const types::DecisionContent>();
  const std::shared_ptr<const types::DecisionContent>& document = content ? content : no_document;
  const DecisionPlan& plan = document->plan.get_or_make<DecisionPlan>(
      [&] { return std::make_unique<const DecisionPlan>(*document); });
  return std::shared_ptr<const DecisionPlan>(document, &plan);
}

std::shared_ptr<const CompiledNode> compiled_node(const std::shared_ptr<const DecisionPlan>& plan,
                                                  NodeIndex index) {
  const CompiledNode* node = plan->compiled().node(index);
  if (node == nullptr) return nullptr;
  return std::shared_ptr<const CompiledNode>(plan, node);
}

}  // namespace qel::engine
