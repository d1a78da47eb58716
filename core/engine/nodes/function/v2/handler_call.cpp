#include "core/engine/nodes/function/v2/handler_call.h"

#include "core/js/js_kind.h"
#include "core/js/js_runtime.h"
#include "core/js/value_conversion.h"
#include "core/engine/nodes/function/v2/console.h"

namespace qel::engine {

using js::JsError;
using js::JsRuntime;
using js::JsValue;

namespace {

std::expected<void, JsError> check_no_nul(std::string_view text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    return std::unexpected(JsError::nul_byte(nul));
  }
  return {};
}

std::expected<void, JsError> define_constant(JSContext* context, JSValue object, const char* name,
                                             JSValue value) {
  if (JS_DefinePropertyValueStr(context, object, name, value, JS_PROP_THROW) < 0) {
    return std::unexpected(JsError::thrown());
  }
  return {};
}

// The module's namespace, then its `handler`; both awaited or read with their kind checks.
asio::awaitable<std::expected<JsValue, JsError>> import_handler(FunctionRuntime& runtime,
                                                                const std::string& module_name) {
  JSContext* context = runtime.context();
  if (std::expected<void, JsError> clean = check_no_nul(module_name); !clean) {
    co_return std::unexpected(clean.error());
  }
  JsValue loading;
  {
    const auto entry = JsRuntime::enter(context);
    loading = JsValue::adopt(context, JS_LoadModule(context, "", module_name.c_str()));
  }
  if (loading.is_exception()) co_return std::unexpected(JsError::thrown());
  std::expected<JsValue, JsError> space = co_await runtime.settle(std::move(loading));
  if (!space) co_return std::unexpected(space.error());
  if (!space->is_object()) {
    co_return std::unexpected(JsError::from_js(js::js_kind_name_of(context, space->get()), "object"));
  }
  const auto entry = JsRuntime::enter(context);
  std::expected<JsValue, JsError> handler = js::get_property(context, space->get(), "handler");
  if (!handler) co_return std::unexpected(handler.error());
  if (!JS_IsFunction(context, handler->get())) {
    co_return std::unexpected(JsError::from_js(js::js_kind_name_of(context, handler->get()), "function"));
  }
  co_return std::move(*handler);
}

asio::awaitable<std::expected<types::Variable, JsError>> run_handler(FunctionRuntime& runtime,
                                                                     const std::string& module_name,
                                                                     const types::Variable& input) {
  JSContext* context = runtime.context();
  std::expected<JsValue, JsError> handler = co_await import_handler(runtime, module_name);
  if (!handler) co_return std::unexpected(handler.error());
  JsValue result;
  {
    const auto entry = JsRuntime::enter(context);
    std::expected<JsValue, JsError> argument = js::variable_to_js(context, input);
    if (!argument) co_return std::unexpected(argument.error());
    JSValue arguments[2] = {argument->get(), JS_NewInt32(context, 5)};
    result = JsValue::adopt(context, JS_Call(context, handler->get(), JS_UNDEFINED, 2, arguments));
  }
  if (result.is_exception()) co_return std::unexpected(JsError::thrown());
  if (JS_IsPromise(result.get())) {
    std::expected<JsValue, JsError> settled = co_await runtime.settle(std::move(result));
    if (!settled) co_return std::unexpected(settled.error());
    result = std::move(*settled);
  }
  co_return js::js_to_variable(context, result.get());
}

}  // namespace

std::expected<void, FunctionError> set_config_global(FunctionRuntime& runtime,
                                                     std::uint8_t iteration,
                                                     std::uint8_t max_depth, bool trace) {
  JSContext* context = runtime.context();
  runtime.set_node_depth({iteration, max_depth});
  const auto entry = JsRuntime::enter(context);
  auto fail = [&] { return std::unexpected(caught(context, JsError::thrown())); };
  JsValue config = JsValue::adopt(context, JS_NewObject(context));
  if (config.is_exception()) return fail();
  if (!define_constant(context, config.get(), "iteration", JS_NewInt32(context, iteration)) ||
      !define_constant(context, config.get(), "maxDepth", JS_NewInt32(context, max_depth)) ||
      !define_constant(context, config.get(), "trace", JS_NewBool(context, trace))) {
    return fail();
  }
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  if (JS_SetPropertyStr(context, global.get(), "config", config.release()) < 0) return fail();
  return {};
}

std::expected<void, FunctionError> declare_node_module(FunctionRuntime& runtime,
                                                       const std::string& module_name,
                                                       std::string_view source) {
  JSContext* context = runtime.context();
  if (std::expected<void, JsError> clean = check_no_nul(module_name); !clean) {
    return std::unexpected(caught(context, clean.error()));
  }
  if (std::expected<void, JsError> clean = check_no_nul(source); !clean) {
    return std::unexpected(caught(context, clean.error()));
  }
  const auto entry = JsRuntime::enter(context);
  // The engine reads one byte past the end of the source, which must be a NUL.
  const std::string text(source);
  const JSValue module = JS_Eval(context, text.c_str(), text.size(), module_name.c_str(),
                                 JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT | JS_EVAL_FLAG_COMPILE_ONLY);
  // A compiled module is owned by the context that files it; its value is not released.
  if (JS_IsException(module)) return std::unexpected(caught(context, JsError::thrown()));
  return {};
}

asio::awaitable<std::expected<HandlerAnswer, FunctionError>> call_node_handler(
    FunctionRuntime& runtime, std::string module_name, types::Variable input) {
  JSContext* context = runtime.context();
  if (std::expected<void, FunctionError> installed = runtime.install_globals(true); !installed) {
    co_return std::unexpected(std::move(installed.error()));
  }
  std::expected<types::Variable, JsError> output = co_await run_handler(runtime, module_name, input);
  if (!output) co_return std::unexpected(caught(context, output.error()));
  std::expected<std::vector<ConsoleLogEntry>, JsError> entries = console_snapshot(runtime);
  if (!entries) {
    // The code replaced the console: the failure is raised in the context and reported as the
    // bare uncaught exception, the answer dropped.
    js::throw_message(context, entries.error().display_text());
    JS_FreeValue(context, JS_GetException(context));
    co_return std::unexpected(FunctionError::Runtime{JsError::thrown().display_text()});
  }
  co_return HandlerAnswer{std::move(*entries), std::move(*output)};
}

std::vector<ConsoleLogEntry> read_console_entries(FunctionRuntime& runtime) {
  std::expected<std::vector<ConsoleLogEntry>, JsError> entries = console_snapshot(runtime);
  if (!entries) {
    if (JS_HasException(runtime.context())) {
      JS_FreeValue(runtime.context(), JS_GetException(runtime.context()));
    }
    return {};
  }
  return std::move(*entries);
}

}  // namespace qel::engine
