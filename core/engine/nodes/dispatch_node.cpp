#include "core/engine/nodes/dispatch_node.h"

#include "core/engine/nodes/input/input_node.h"
#include "core/engine/nodes/output/output_node.h"
#include "core/types/support/expected.h"

namespace qel::engine {
namespace {

// The kind's content, shared with the node record that holds it.
template <class Content>
std::shared_ptr<const Content> content_of(const std::shared_ptr<const types::DecisionNode>& node,
                                          const Content& content) {
  return std::shared_ptr<const Content>(node, &content);
}

}  // namespace

std::string unimplemented_node_kind_text(const types::DecisionNode& node) {
  return "Node kind `" + std::string(types::decision_node_kind_tag(node.kind)) +
         "` is not implemented";
}

NodeRun dispatch_node(const std::shared_ptr<const types::DecisionNode>& node,
                      NodeContext context, const types::Variable& evaluation_input,
                      [[maybe_unused]] const types::Variable& plain_input) {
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
          // Decision-table, expression and decision nodes run through their transform
          // attributes; switch nodes are decided by the walk and then pass their plain input on;
          // function and custom nodes wait on their runtimes. Their handlers come next.
          [&](const auto&) -> NodeRun {
            return NodeResult(std::unexpected(node_error(context, unimplemented_node_kind_text(*node))));
          },
      },
      node->kind);
}

}  // namespace qel::engine
