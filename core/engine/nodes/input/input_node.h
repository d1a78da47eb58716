#pragma once

// The input node: where the walk starts. It receives the evaluation's input itself (the dispatch
// sees to that) and passes it on, checked against the node's schema when it has one.

#include "core/engine/nodes/node_context.h"
#include "core/types/decision/node_content.h"

namespace qel::engine {

using InputNodeContext = TypedNodeContext<types::InputNodeContent>;

// Never waits: a plain function.
NodeResult input_node_handle(InputNodeContext context);

}  // namespace qel::engine
