#include "core/engine/nodes/transform_attributes.h"

#include "core/engine/compiled/isolate_lease.h"
#include "core/engine/nodes/unshared_insert.h"
#include "core/types/support/shared_text.h"
#include "core/types/variable/dotted_path.h"

namespace qel::engine {
namespace {

using types::Variable;

// An object gets its own top level with "$nodes" in it; anything else stays as it is.
Variable with_nodes(const Variable& value, const Variable& nodes) {
  if (!value.is_object()) return value;
  Variable copy = types::variable_depth_clone(value, 1);
  types::variable_dot_insert(copy, "$nodes", nodes);
  return copy;
}

std::expected<Variable, NodeError> handler_input(const CompiledExpression* input_field,
                                                 const NodeContext& context) {
  if (input_field == nullptr) return context.input;
  Variable value;
  {
    IsolateLease isolate;
    isolate->set_environment(context.input);
    auto result = node_error_from_expression(context, input_field->run(*isolate));
    if (!result) return std::unexpected(std::move(result.error()));
    value = std::move(*result);
  }
  const Variable nodes = types::variable_dot_get(context.input, "$nodes").value_or(Variable());
  const types::ArrayPtr* array = value.as_array();
  if (array == nullptr) return with_nodes(value, nodes);
  types::VariableArray elements;
  {
    const auto source = (*array)->read();
    elements.reserve(source->size());
    for (const Variable& element : *source) elements.push_back(with_nodes(element, nodes));
  }
  return types::variable_from_array(std::move(elements));
}

}  // namespace

TransformRun::TransformRun(const types::TransformAttributes& attributes, Variable handler_input)
    : attributes_(&attributes),
      loop_(attributes.execution_mode == types::TransformExecutionMode::Loop),
      handler_input_(std::move(handler_input)) {}

std::expected<TransformRun, NodeError> TransformRun::begin(
    const types::TransformAttributes& attributes, const CompiledExpression* input_field,
    const NodeContext& context) {
  auto input = handler_input(input_field, context);
  if (!input) return std::unexpected(std::move(input.error()));
  TransformRun run(attributes, std::move(*input));
  if (run.loop_) {
    const types::ArrayPtr* array = run.handler_input_.as_array();
    if (array == nullptr) return std::unexpected(node_error(context, "Expected an array"));
    const auto elements = (*array)->read();
    run.elements_.assign(elements->begin(), elements->end());
    run.outputs_.reserve(run.elements_.size());
  }
  return run;
}

void TransformRun::take(std::size_t run, NodeResponse response, const NodeContext& context) {
  if (!loop_) {
    output_ = std::move(response.output);
    strip_nodes_member(output_);
    if (response.trace_data && context.trace_data) trace_single_ = std::move(response.trace_data);
    return;
  }
  if (response.trace_data && context.trace_data) traces_.push_back(std::move(*response.trace_data));
  Variable output = std::move(response.output);
  if (attributes_->pass_through) output = types::variable_merge_clone(elements_[run], output);
  strip_nodes_member(output);
  outputs_.push_back(std::move(output));
}

NodeResult TransformRun::finish(NodeContext& context) && {
  if (loop_) {
    output_ = types::variable_from_array(std::move(outputs_));
    if (context.trace_data) *context.trace_data = types::variable_from_array(std::move(traces_));
  } else if (trace_single_ && context.trace_data) {
    *context.trace_data = std::move(*trace_single_);
  }
  if (attributes_->output_path) {
    Variable placed = types::variable_empty_object();
    types::variable_dot_insert(placed, attributes_->output_path->view(), std::move(output_));
    output_ = std::move(placed);
  }
  if (attributes_->pass_through) output_ = types::variable_merge_clone(context.input, output_);
  return node_success(context, std::move(output_));
}

}  // namespace qel::engine
