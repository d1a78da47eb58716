#include "core/engine/nodes/decision/decision_node.h"

#include <variant>

#include "core/engine/extensions/nested_evaluator.h"
#include "core/types/support/expected.h"

namespace qel::engine {
namespace {

// The message a nested failure gives this node: the innermost node's own text, unchanged.
std::string nested_message(const EvaluationError& error) {
  if (const auto* failed = std::get_if<EvaluationError::NodeError>(&error.variant())) {
    return failed->source.display();
  }
  return error.display();
}

}  // namespace

asio::awaitable<NodeResult> decision_node_handle(DecisionNodeContext context) {
  const DecisionNodeRunContent& run = *context.content;
  if (!context.extensions.budget->take_node_run()) {
    co_return std::unexpected(node_error(context, NodeRunLimitExceeded{}.display()));
  }
  LoadResult loaded = co_await context.extensions.loader->load(run.content->key.view());
  if (!loaded) co_return std::unexpected(node_error_with_trace(context, std::move(loaded.error())));
  NestedDocumentCell& cell = *run.nested_document;
  std::shared_ptr<const types::DecisionContent> document =
      cell.document ? cell.document : std::move(*loaded);
  if (!context.extensions.nested) {
    co_return std::unexpected(node_error(context, "Nested decisions are not available"));
  }
  // At iteration 255 one level deeper wraps to 0; the depth limit (at most 255) has refused
  // that level already.
  // The operation is made before it is awaited: GCC 12 mishandles temporaries inside a
  // co_await expression.
  auto walking = context.extensions.nested->evaluate(
      DecisionGraphConfig{context.extensions, document,
                          static_cast<std::uint8_t>(context.iteration + 1),
                          context.config.max_depth, context.config.trace},
      context.input);
  auto walked = co_await std::move(walking);
  if (!walked) co_return std::unexpected(node_error_with_trace(context, std::move(walked.error())));
  if (!cell.document) cell.document = std::move(document);
  GraphEvaluation& outcome = *walked;
  if (outcome) {
    if (context.trace_data) {
      *context.trace_data = outcome->trace ? trace_map_to_variable(*outcome->trace) : types::Variable();
    }
    co_return node_success(context, std::move(outcome->result));
  }
  const EvaluationError& error = outcome.error();
  if (const auto* failed = std::get_if<EvaluationError::NodeError>(&error.variant());
      failed != nullptr && context.trace_data) {
    *context.trace_data = failed->trace.value_or(types::Variable());
  }
  co_return std::unexpected(node_error(context, nested_message(error)));
}

}  // namespace qel::engine
