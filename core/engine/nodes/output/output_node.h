#pragma once

// The output node: the walk ends at the first one that runs. It passes on the merged outputs of
// its predecessors ("$nodes" included when the walk adds it), checked against the node's schema
// when it has one.

#include "core/engine/nodes/node_context.h"
#include "core/types/decision/node_content.h"

namespace qel::engine {

using OutputNodeContext = TypedNodeContext<types::OutputNodeContent>;

// Never waits: a plain function.
NodeResult output_node_handle(OutputNodeContext context);

}  // namespace qel::engine
