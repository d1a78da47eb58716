#include "core/engine/nodes/function/function_node.h"

#include <mutex>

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

struct RunnerRegistration {
  std::mutex lock;
  std::shared_ptr<FunctionNodeRunner> runner;
};

RunnerRegistration& registration() {
  static RunnerRegistration registered;
  return registered;
}

}  // namespace

void register_function_node_runner(std::shared_ptr<FunctionNodeRunner> runner) {
  RunnerRegistration& registered = registration();
  const std::lock_guard hold(registered.lock);
  registered.runner = std::move(runner);
}

std::shared_ptr<FunctionNodeRunner> registered_function_node_runner() {
  static const std::shared_ptr<FunctionNodeRunner> missing =
      std::make_shared<MissingFunctionNodeRunner>();
  RunnerRegistration& registered = registration();
  const std::lock_guard hold(registered.lock);
  return registered.runner ? registered.runner : missing;
}

asio::awaitable<NodeResult> function_node_handle(FunctionNodeContext context) {
  const std::shared_ptr<FunctionRuntimeCell>& cell = context.extensions.function_runtime;
  std::shared_ptr<FunctionNodeRunner> runner =
      cell && cell->runner ? cell->runner : registered_function_node_runner();
  const std::shared_ptr<const types::FunctionNodeContent> content = context.content;
  if (const types::FunctionContent* version2 = content->version2()) {
    co_return co_await runner->function_node_v2_handle(retyped_context<types::FunctionContent, FunctionV2Logs>(
        context, std::shared_ptr<const types::FunctionContent>(content, version2)));
  }
  co_return co_await runner->function_node_v1_handle(retyped_context<types::SharedString, FunctionV1Logs>(
      context, std::shared_ptr<const types::SharedString>(content, content->version1())));
}

}  // namespace qel::engine
