#include "core/engine/nodes/expression/expression_node.h"

#include <string>

#include "core/engine/compiled/isolate_lease.h"
#include "core/engine/nodes/unshared_insert.h"
#include "core/types/support/shared_text.h"
#include "core/types/variable/dotted_path.h"

namespace qel::engine {

using types::Variable;

Variable expression_trace_to_variable(const ExpressionNodeTrace& trace) {
  types::VariableMap entries;
  entries.reserve(trace.results.size());
  for (const auto& [key, result] : trace.results) {
    types::VariableMap entry;
    entry.insert(types::shared_text("result"), result);
    entries.insert(key, types::variable_from_map(std::move(entry)));
  }
  return types::variable_from_map(std::move(entries));
}

NodeResult expression_node_handle(ExpressionNodeContext context) {
  const auto& expressions = *context.content->content->expressions;
  Variable output = types::variable_empty_object();
  IsolateLease isolate;
  // The top level is the run's own; objects below it that the input shares are copied before
  // a result is written into them.
  Variable environment = types::variable_depth_clone(context.input, 1);
  std::string visible_path;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    const auto& compiled = context.content->expressions[i];
    if (!compiled) continue;  // an empty key or source
    const types::Expression& expression = expressions[i];
    isolate->set_environment(std::move(environment));
    auto result = compiled->run(*isolate);
    environment = *isolate->environment();
    isolate->clear_environment();
    if (!result) {
      return std::unexpected(node_error(
          context, "Failed to evaluate expression: \"" + std::string(expression.value.view()) + "\""));
    }
    if (context.trace_data) {
      types::object_map_entry(context.trace_data->results, expression.key.view()) = *result;
    }
    visible_path.assign("$.");
    visible_path += expression.key.view();
    dot_insert_unshared(environment, visible_path, types::variable_depth_clone(*result, 2));
    dot_insert_unshared(output, expression.key.view(), std::move(*result));
  }
  return node_success(context, std::move(output));
}

}  // namespace qel::engine
