#include "core/engine/walk/walk_extensions.h"

#include "core/engine/nodes/function/function_node.h"
#include "core/engine/walk/evaluate_graph.h"

namespace qel::engine {
namespace {

class WalkNestedEvaluator final : public NestedEvaluator {
 public:
  asio::awaitable<std::expected<GraphEvaluation, GraphValidationError>> evaluate(
      DecisionGraphConfig config, types::Variable input) const override {
    auto graph = build_decision_graph(std::move(config));
    if (!graph) co_return std::unexpected(std::move(graph.error()));
    GraphEvaluation outcome = co_await evaluate_graph(*graph, std::move(input));
    co_return outcome;
  }
};

}  // namespace

NodeExtensions default_node_extensions() {
  return NodeExtensions{std::make_shared<FunctionRuntimeCell>(
                            FunctionRuntimeCell{registered_function_node_runner(), nullptr}),
                        std::make_shared<ValidatorCacheCell>(), std::make_shared<NoopLoader>(),
                        std::make_shared<NoopCustomNode>(), std::make_shared<EvaluationBudget>(),
                        walk_nested_evaluator()};
}

const std::shared_ptr<const NestedEvaluator>& walk_nested_evaluator() {
  static const std::shared_ptr<const NestedEvaluator> walk =
      std::make_shared<const WalkNestedEvaluator>();
  return walk;
}

}  // namespace qel::engine
