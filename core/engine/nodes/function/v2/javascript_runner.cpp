#include "core/engine/nodes/function/v2/javascript_runner.h"

#include <memory>

#include "core/engine/nodes/function/function_node.h"
#include "core/engine/nodes/function/v1/script_node.h"
#include "core/engine/nodes/function/v2/function_node_v2.h"

namespace qel::engine {
namespace {

class JavaScriptFunctionNodeRunner final : public FunctionNodeRunner {
 public:
  asio::awaitable<NodeResult> function_node_v1_handle(FunctionV1Context context) override {
    co_return co_await engine::function_node_v1_handle(std::move(context));
  }
  asio::awaitable<NodeResult> function_node_v2_handle(FunctionV2Context context) override {
    co_return co_await engine::function_node_v2_handle(std::move(context));
  }
};

}  // namespace

void register_javascript_function_nodes() {
  register_function_node_runner(std::make_shared<JavaScriptFunctionNodeRunner>());
}

}  // namespace qel::engine
