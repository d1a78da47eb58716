#include "core/engine/nodes/function/function_node.h"

#include <atomic>
#include <memory>

namespace qel::engine {
namespace {

class MissingFunctionNodeRunner final : public FunctionNodeRunner {
 public:
  asio::awaitable<NodeResult> function_node_v1_handle(FunctionV1Context context) override {
    co_return std::unexpected(node_error(context, std::string(no_function_node_runner_text)));
  }
  asio::awaitable<NodeResult> function_node_v2_handle(FunctionV2Context context) override {
    co_return std::unexpected(node_error(context, std::string(no_function_node_runner_text)));
  }
};

// Registered once when the JavaScript engine's layer loads, read by every evaluation.
std::atomic<std::shared_ptr<FunctionNodeRunner>>& registration() {
  static std::atomic<std::shared_ptr<FunctionNodeRunner>> registered;
  return registered;
}

}  // namespace

void register_function_node_runner(std::shared_ptr<FunctionNodeRunner> runner) {
  registration().store(std::move(runner), std::memory_order_release);
}

std::shared_ptr<FunctionNodeRunner> registered_function_node_runner() {
  static const std::shared_ptr<FunctionNodeRunner> missing =
      std::make_shared<MissingFunctionNodeRunner>();
  std::shared_ptr<FunctionNodeRunner> runner = registration().load(std::memory_order_acquire);
  return runner ? runner : missing;
}

// GCC 12, optimising with the sanitizers, pairs the coroutine frame's asio operator delete with
// the plain operator new inlined inside asio's operator new and reports a mismatch that is not
// there (-Wmismatched-new-delete): both are asio's own pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<NodeResult> function_node_handle(FunctionNodeContext context) {
  const std::shared_ptr<FunctionRuntimeCell>& cell = context.extensions.function_runtime;
  std::shared_ptr<FunctionNodeRunner> runner =
      cell && cell->runner ? cell->runner : registered_function_node_runner();
  const std::shared_ptr<const types::FunctionNodeContent> content = context.content;
  // Each operation is made before it is awaited: GCC 12 mishandles temporaries inside a
  // co_await expression.
  if (const types::FunctionContent* version2 = content->version2()) {
    auto version = retyped_context<types::FunctionContent, FunctionV2Logs>(
        context, std::shared_ptr<const types::FunctionContent>(content, version2));
    auto running = runner->function_node_v2_handle(std::move(version));
    co_return co_await std::move(running);
  }
  auto version = retyped_context<types::SharedString, FunctionV1Logs>(
      context, std::shared_ptr<const types::SharedString>(content, content->version1()));
  auto running = runner->function_node_v1_handle(std::move(version));
  co_return co_await std::move(running);
}
#pragma GCC diagnostic pop

}  // namespace qel::engine
