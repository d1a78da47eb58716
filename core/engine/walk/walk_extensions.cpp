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

// What each evaluation owns alone, made together. Not the function cell: the runtime it comes
// to hold keeps the budget, which would then keep the runtime.
struct EvaluationCells {
  ValidatorCacheCell validator_cache;
  EvaluationBudget budget;
};

}  // namespace

NodeExtensions evaluation_extensions(std::shared_ptr<ValidatorCache> validators,
                                     std::shared_ptr<Loader> loader,
                                     std::shared_ptr<CustomNodeAdapter> adapter) {
  auto cells = std::make_shared<EvaluationCells>(
      EvaluationCells{ValidatorCacheCell(std::move(validators)), EvaluationBudget()});
  return NodeExtensions{std::make_shared<FunctionRuntimeCell>(
                            FunctionRuntimeCell{registered_function_node_runner(), nullptr}),
                        std::shared_ptr<ValidatorCacheCell>(cells, &cells->validator_cache),
                        std::move(loader), std::move(adapter),
                        std::shared_ptr<EvaluationBudget>(cells, &cells->budget),
                        walk_nested_evaluator()};
}

NodeExtensions default_node_extensions() {
  return evaluation_extensions(nullptr, std::make_shared<NoopLoader>(),
                               std::make_shared<NoopCustomNode>());
}

const std::shared_ptr<const NestedEvaluator>& walk_nested_evaluator() {
  static const std::shared_ptr<const NestedEvaluator> walk =
      std::make_shared<const WalkNestedEvaluator>();
  return walk;
}

}  // namespace qel::engine
