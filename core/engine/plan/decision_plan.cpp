#include "core/engine/plan/decision_plan.h"

#include <algorithm>
#include <variant>

#include "core/engine/graph/graph_building.h"
#include "core/engine/schema/validator_cache.h"
#include "core/types/limits.h"

namespace qel::engine {
namespace {

bool waits(const types::DecisionNode& node) noexcept {
  return std::holds_alternative<types::FunctionNodeContent>(node.kind) ||
         std::holds_alternative<types::DecisionNodeContent>(node.kind) ||
         std::holds_alternative<types::CustomNodeContent>(node.kind);
}

bool any_node_waits(const types::DecisionContent& content) noexcept {
  return std::ranges::any_of(content.nodes, [](const auto& node) { return waits(*node); });
}

}  // namespace

DecisionPlan::DecisionPlan(const types::DecisionContent& content)
    : content_(content),
      sets_(build_graph_sets(content)),
      validation_(sets_ ? validate_graph_sets(*sets_) : std::expected<void, GraphValidationError>()),
      compiled_(content),
      validator_cache_(std::make_shared<ValidatorCache>()),
      may_wait_(any_node_waits(content)) {}

DecisionPlan::~DecisionPlan() = default;

void DecisionPlan::note_inline_time(std::chrono::nanoseconds took) const noexcept {
  if (!ran_inline_.exchange(true, std::memory_order_relaxed)) return;
  if (took <= std::chrono::microseconds(types::limits::max_inline_evaluation_micros)) {
    long_runs_in_a_row_.store(0, std::memory_order_relaxed);
  } else if (long_runs_in_a_row_.fetch_add(1, std::memory_order_relaxed) >= 1) {
    ran_long_.store(true, std::memory_order_relaxed);
  }
}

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
