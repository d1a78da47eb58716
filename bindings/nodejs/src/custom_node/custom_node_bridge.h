#pragma once

// CustomNode: the engine's CustomNodeAdapter when JavaScript gave a `customHandler`. For each
// custom node it queues a QelEngineHandlerRequest to the JavaScript thread, calls the handler
// with it, follows the promise the handler returns and turns the answer ({output, traceData})
// into the node's output, or the node's error. The road is the loader bridge's: the handle's
// queue there, a one-shot channel back to the evaluation's own executor.

#include <memory>
#include <string>

#include "bindings/nodejs/src/engine/callback_handle.h"
#include "core/engine/nodes/custom/custom_node_adapter.h"

namespace qel::bindings {

class CustomNode final : public engine::CustomNodeAdapter {
 public:
  // Null when the engine was made without a customHandler.
  explicit CustomNode(std::shared_ptr<CallbackHandle> handle) noexcept
      : handle_(std::move(handle)) {}

  void debug(std::string& out) const override;
  asio::awaitable<engine::NodeResult> handle(engine::CustomNodeRequest request) override;

  // The handle's call step, on the JavaScript thread.
  static void call_handler(napi_env env, napi_value handler, void* context, void* data);

 private:
  std::shared_ptr<CallbackHandle> handle_;
};

}  // namespace qel::bindings
