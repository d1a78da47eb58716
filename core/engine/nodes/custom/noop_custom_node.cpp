#include "core/engine/nodes/custom/custom_node_adapter.h"

namespace qel::engine {
namespace {

// Holds only the node's id: the rest of the request is released before the operation starts.
asio::awaitable<NodeResult> fail_unhandled(types::SharedString node_id) {
  co_return std::unexpected(NodeError{std::move(node_id),
                                      BoxedError::message("Custom node handler not provided"),
                                      std::nullopt});
}

}  // namespace

void NoopCustomNode::debug(std::string& out) const { out += "NoopCustomNode"; }

asio::awaitable<NodeResult> NoopCustomNode::handle(CustomNodeRequest request) {
  return fail_unhandled(std::move(request.node.id));
}

}  // namespace qel::engine
