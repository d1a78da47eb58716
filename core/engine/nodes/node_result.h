#pragma once

// What every node handler completes with: a response (the node's output and, when the
// evaluation traces, its trace data) or a node error (the failing node's id, the error, and the
// trace data the node had when it failed).

#include <expected>
#include <optional>

#include "core/engine/errors/boxed_error.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

struct NodeResponse {
  types::Variable output;
  // Becomes the traceData of the node's trace entry; none when the node gave none.
  std::optional<types::Variable> trace_data;
};

struct NodeError {
  types::SharedString node_id;
  // Its display text is the message the caller sees.
  BoxedError source;
  // Goes into the failing node's trace entry only, never into the evaluation error.
  std::optional<types::Variable> trace;
};

using NodeResult = std::expected<NodeResponse, NodeError>;

}  // namespace qel::engine
