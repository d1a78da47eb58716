#include "core/engine/nodes/dispatch_node.h"

#include "core/engine/nodes/custom/custom_node.h"
#include "core/engine/nodes/decision/decision_node.h"
#include "core/engine/nodes/decision_table/decision_table_node.h"
#include "core/engine/nodes/expression/expression_node.h"
#include "core/engine/nodes/function/function_node.h"
#include "core/engine/nodes/input/input_node.h"
#include "core/engine/nodes/output/output_node.h"
#include "core/engine/nodes/transform_attributes.h"
#include "core/types/support/expected.h"

namespace qel::engine {
namespace {

// The kind's content, shared with the node record that holds it.
template <class Content>
std::shared_ptr<const Content> content_of(const std::shared_ptr<const types::DecisionNode>& node,
                                          const Content& content) {
  return std::shared_ptr<const Content>(node, &content);
}

// The compiled form of the kind, shared with the compiled node that holds it.
template <class Form>
std::shared_ptr<const Form> compiled_form(const std::shared_ptr<const CompiledNode>& compiled) {
  return std::shared_ptr<const Form>(compiled, &std::get<Form>(compiled->kind));
}

const CompiledExpression* input_field_of(const CompiledNode& compiled) {
  return compiled.input_field ? &*compiled.input_field : nullptr;
}

NodeRun run_table(const std::shared_ptr<const CompiledNode>& compiled, NodeContext context) {
  auto table = compiled_form<CompiledTable>(compiled);
  const types::TransformAttributes& attributes = table->content().transform_attributes;
  DecisionTableContext typed =
      make_typed_context<CompiledTable, DecisionTableTrace>(context, std::move(table));
  return apply_transform_attributes(attributes, input_field_of(*compiled), std::move(context),
                                    std::move(typed), decision_table_handle);
}

NodeRun run_expressions(const std::shared_ptr<const CompiledNode>& compiled, NodeContext context) {
  auto expressions = compiled_form<CompiledExpressions>(compiled);
  const types::TransformAttributes& attributes = expressions->content->transform_attributes;
  ExpressionNodeContext typed = make_typed_context<CompiledExpressions, ExpressionNodeTrace>(
      context, std::move(expressions));
  return apply_transform_attributes(attributes, input_field_of(*compiled), std::move(context),
                                    std::move(typed), expression_node_handle);
}

asio::awaitable<NodeResult> run_decision(std::shared_ptr<const CompiledNode> compiled,
                                         NodeContext context) {
  const auto& content = std::get<CompiledDecisionNode>(compiled->kind).content;
  // One nested graph per node run, shared by its handler runs.
  auto run_content = std::make_shared<const DecisionNodeRunContent>(
      DecisionNodeRunContent{content, std::make_shared<NestedDocumentCell>()});
  DecisionNodeContext typed = make_typed_context<DecisionNodeRunContent>(context, std::move(run_content));
  co_return co_await apply_transform_attributes_async(
      content->transform_attributes, input_field_of(*compiled), std::move(context),
      std::move(typed), decision_node_handle);
}

}  // namespace

NodeRun dispatch_node(const std::shared_ptr<const types::DecisionNode>& node,
                      NodeContext context, const types::Variable& evaluation_input,
                      const types::Variable& plain_input,
                      const std::shared_ptr<const DecisionPlan>& plan, NodeIndex index) {
  return std::visit(
      support::Overloaded{
          [&](const types::InputNodeContent& content) -> NodeRun {
            // The input node sees the evaluation's input exactly: no merged predecessors, no
            // "$nodes".
            context.input = evaluation_input;
            return input_node_handle(make_typed_context(std::move(context), content_of(node, content)));
          },
          [&](const types::OutputNodeContent& content) -> NodeRun {
            return output_node_handle(make_typed_context(std::move(context), content_of(node, content)));
          },
          [&](const types::SwitchNodeContent&) -> NodeRun {
            // Decided by the walk already: the switch passes its input on, without "$nodes".
            return NodeResult(NodeResponse{plain_input, std::nullopt});
          },
          [&](const types::DecisionTableContent&) -> NodeRun {
            return run_table(compiled_node(plan, index), std::move(context));
          },
          [&](const types::ExpressionNodeContent&) -> NodeRun {
            return run_expressions(compiled_node(plan, index), std::move(context));
          },
          [&](const types::DecisionNodeContent&) -> NodeRun {
            return run_decision(compiled_node(plan, index), std::move(context));
          },
          [&](const types::CustomNodeContent& content) -> NodeRun {
            return custom_node_handle(make_typed_context(std::move(context), content_of(node, content)));
          },
          [&](const types::FunctionNodeContent& content) -> NodeRun {
            return function_node_handle(make_typed_context(std::move(context), content_of(node, content)));
          },
      },
      node->kind);
}

}  // namespace qel::engine
