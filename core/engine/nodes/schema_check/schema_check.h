#pragma once

// The one thing input and output nodes do besides passing their input on: when the node has a
// JSON Schema, check the input against it. Compiled schemas come from the evaluation's validator
// cache (the decision's own, or one made on first use), so each is compiled once per decision.
// A node without a schema costs nothing: no conversion, no cache access.

#include <optional>
#include <string_view>

#include "core/engine/errors/boxed_error.h"
#include "core/engine/nodes/node_context.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// None when the input conforms; otherwise the schema's compile error or the first validation
// failure ("<JSON Pointer>: <message>").
std::optional<BoxedError> schema_violation(const NodeExtensions& extensions,
                                           std::string_view node_id, std::string_view node_name,
                                           const types::SharedJson& schema,
                                           const types::Variable& input);

// The node's output is its input, shared and unchanged, once the input conforms.
template <class Context>
NodeResult pass_checked_input(const Context& context) {
  if (const std::optional<types::SharedJson>& schema = context.content->schema) {
    if (std::optional<BoxedError> failure =
            schema_violation(context.extensions, context.node_id.view(),
                             context.node_name.view(), *schema, context.input)) {
      return std::unexpected(node_error_with_trace(context, std::move(*failure)));
    }
  }
  return node_success(context, context.input);
}

}  // namespace qel::engine
