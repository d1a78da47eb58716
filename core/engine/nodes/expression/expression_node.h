#pragma once

// The expression node: evaluates its expressions in order, each result written into the output
// at its key (a dotted path) and shown to the later expressions under "$" at the same path. The
// first expression that fails ends the node with "Failed to evaluate expression: " and the
// failing source in double quotes.

#include "core/engine/compiled/compiled_node.h"
#include "core/engine/nodes/node_context.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// Key text (as written, not split at ".") → the result last computed under it.
struct ExpressionNodeTrace {
  types::VariableMap results;
};

// {key: {"result": value}, ...}.
types::Variable expression_trace_to_variable(const ExpressionNodeTrace& trace);

inline types::Variable trace_data_to_variable(const ExpressionNodeTrace& trace) {
  return expression_trace_to_variable(trace);
}

using ExpressionNodeContext = TypedNodeContext<CompiledExpressions, ExpressionNodeTrace>;

NodeResult expression_node_handle(ExpressionNodeContext context);

}  // namespace qel::engine
