#include "core/engine/nodes/function/v2/function_node_v2.h"

#include "core/engine/nodes/function/v2/console.h"
#include "core/engine/nodes/function/v2/handler_call.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/dotted_path.h"

namespace qel::engine {
namespace {

using Clock = std::chrono::steady_clock;

// The creation failure under the message the node reports, kept as its cause.
struct CreationError {
  BoxedError source;
  std::string display() const { return "Failed to create function"; }
  const BoxedError* cause() const noexcept { return &source; }
};

}  // namespace

NodeError map_function_error(FunctionV2Context& context, FunctionError error,
                             std::vector<ConsoleLogEntry> entries, Clock::time_point start) {
  if (context.trace_data) {
    // The error line reads like a logged string: the error's text as a JSON string.
    std::string error_line;
    types::append_json_string(error_line, error.display());
    context.trace_data->entries = std::move(entries);
    context.trace_data->entries.push_back(
        ConsoleLogEntry{{std::move(error_line)}, whole_millis_since(start, Clock::now())});
  }
  return node_error_with_trace(context, BoxedError(std::move(error)));
}

asio::awaitable<NodeResult> function_node_v2_handle(FunctionV2Context context) {
  const Clock::time_point start = Clock::now();
  const types::FunctionContent& content = *context.content;
  if (content.omit_nodes) (void)types::variable_dot_remove(context.input, "$nodes");

  std::expected<std::shared_ptr<FunctionRuntime>, FunctionError> created =
      co_await function_runtime(context.extensions);
  if (!created) {
    co_return std::unexpected(
        node_error_with_trace(context, BoxedError(CreationError{BoxedError(std::move(created.error()))})));
  }
  const std::shared_ptr<FunctionRuntime> runtime = std::move(*created);
  const std::string module_name =
      runtime->registry().register_node_module_name(context.node_id.view(), content.source.view());

  runtime->set_time_limit(start, context.config.function_timeout_millis);
  struct ClearLimit {
    FunctionRuntime& runtime;
    ~ClearLimit() { runtime.clear_time_limit(); }
  } clear_limit{*runtime};

  if (std::expected<void, FunctionError> set =
          set_config_global(*runtime, context.iteration, context.config.max_depth, context.config.trace);
      !set) {
    co_return std::unexpected(map_function_error(context, std::move(set.error()), {}, start));
  }
  if (std::expected<void, FunctionError> declared =
          declare_node_module(*runtime, module_name, content.source.view());
      !declared) {
    co_return std::unexpected(map_function_error(context, std::move(declared.error()), {}, start));
  }
  runtime->registry().record_module_name(module_name);

  std::expected<HandlerAnswer, FunctionError> answer =
      co_await call_node_handler(*runtime, module_name, context.input);
  runtime->clear_time_limit();
  if (!answer) {
    co_return std::unexpected(map_function_error(context, std::move(answer.error()),
                                                 read_console_entries(*runtime), start));
  }
  if (context.trace_data) context.trace_data->entries = std::move(answer->entries);
  co_return node_success(context, std::move(answer->output));
}

}  // namespace qel::engine
