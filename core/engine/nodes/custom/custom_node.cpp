#include "core/engine/nodes/custom/custom_node.h"

namespace qel::engine {

asio::awaitable<NodeResult> custom_node_handle(CustomNodeContext context) {
  // Everything in the request is shared: no text, JSON or input is copied.
  CustomNodeRequest request{std::move(context.input),
                            CustomNodeRequest::Node{context.node_id, context.node_name,
                                                    context.content->kind, context.content->config}};
  std::shared_ptr<CustomNodeAdapter> adapter = context.extensions.adapter;
  co_return co_await adapter->handle(std::move(request));
}

}  // namespace qel::engine
