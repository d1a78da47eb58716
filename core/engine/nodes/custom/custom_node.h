#pragma once

// The custom node: hands the node's input and its own description to the engine's custom-node
// adapter and answers with whatever the adapter answers, unchanged.

#include <asio/awaitable.hpp>

#include "core/engine/nodes/node_context.h"

namespace qel::engine {

using CustomNodeContext = TypedNodeContext<types::CustomNodeContent>;

asio::awaitable<NodeResult> custom_node_handle(CustomNodeContext context);

}  // namespace qel::engine
