#include "core/engine/nodes/function/v1/script_node.h"

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/js/bundled_modules.h"
#include "core/js/function_interrupt_handler.h"
#include "core/js/js_runtime.h"
#include "core/js/module_path.h"
#include "core/js/module_registry.h"
#include "core/js/value_conversion.h"
#include "core/types/json/json_reader.h"
#include "core/types/variable/compact_text.h"
#include "core/types/variable/json_conversion.h"

namespace qel::engine {
namespace {

using js::JsError;
using js::JsRuntime;
using js::JsValue;

// The glue every script runs with: `console.log` collects entries in the global `log`, `main`
// calls the script's `handler` and answers output and log as one JSON text. It is compiled from
// this source in each run; only the library images are read as bytecode.
constexpr std::string_view internals_source = R"js(
import dayjs from 'dayjs';
import Big from 'big';
globalThis.console = {
  log(...args) {
    const msSinceRun = Date.now() - now;
    let entry;
    try {
      entry = { msSinceRun, lines: args.map((argument) => JSON.stringify(argument)) };
    } catch {
      entry = { msSinceRun, lines: [JSON.stringify('failed to parse logging line')] };
    }
    log.push(entry);
  },
};
globalThis.main = (input) => JSON.stringify({
  output: handler(input, { moment: dayjs, dayjs, Big, env: {} }),
  log,
});
)js";

constexpr std::string_view prelude_source = "import 'internals'; globalThis.now = Date.now();";

// The three modules a script's runtime serves, with the image each is read from.
struct ScriptModule {
  std::string_view name;
  std::string_view image_name;  // empty: the glue, compiled from source
};
constexpr std::array<ScriptModule, 3> script_modules = {{
    {"dayjs", "dayjs"},
    {"big", "big.js"},
    {"internals", ""},
}};

// The node's message, keeping the failure behind it as the cause.
struct MessageWithCause {
  std::string message;
  BoxedError cause_error;
  const std::string& display() const noexcept { return message; }
  const BoxedError* cause() const noexcept { return &cause_error; }
};

BoxedError failure(std::string message, std::string cause) {
  return BoxedError(MessageWithCause{std::move(message), BoxedError::message(std::move(cause))});
}

std::expected<std::string, JsError> resolve_script_module(std::string_view base, std::string_view name) {
  const std::string candidate = !name.empty() && name.front() == '.' && !base.empty()
                                    ? js::join_module_path(base, name)
                                    : std::string(name);
  for (const ScriptModule& module : script_modules) {
    if (module.name == candidate) return candidate;
  }
  return std::unexpected(JsError::resolving(name, base));
}

std::expected<JSModuleDef*, JsError> load_script_module(JSContext* context, std::string_view name) {
  for (const ScriptModule& module : script_modules) {
    if (module.name != name) continue;
    if (module.image_name.empty()) {
      const std::string source(internals_source);
      return js::module_record(
          context,
          JS_Eval(context, source.c_str(), source.size(), "internals",
                  JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT | JS_EVAL_FLAG_COMPILE_ONLY),
          name);
    }
    for (const js::BytecodeModule& image : js::bundled_modules()) {
      if (image.name == module.image_name) return js::read_bytecode_module(context, image);
    }
  }
  return std::unexpected(JsError::loading(name));
}

// The input as the literal `main` is called with: its compact JSON text, except that a
// "__proto__" key is written as the computed key ["__proto__"]. In an object literal the plain key
// would set the object's prototype to a value the caller chose and vanish from its keys; the
// computed one defines an own property, as JSON.parse does.
struct InputLiteralStyle : types::compact_text::JsonTextStyle {
  static void key(std::string_view key, std::string& out) {
    if (key == "__proto__") {
      out += R"(["__proto__"])";
      return;
    }
    types::append_json_string(out, key);
  }
};

struct EvaluateResponse {
  types::JsonValue output;
  std::vector<types::JsonValue> log;
};

// The result text as {output, log} (other keys skipped) or [output, log].
std::expected<EvaluateResponse, std::string> read_evaluate_response(std::string_view text) {
  std::expected<types::JsonValue, types::JsonReadError> read = types::read_json_document(text);
  if (!read) return std::unexpected(read.error().display());
  const types::JsonValue* output = nullptr;
  const types::JsonValue* log = nullptr;
  if (const types::JsonObject* object = read->as_object()) {
    output = object->find("output");
    log = object->find("log");
    if (output == nullptr) return std::unexpected(std::string("missing field `output`"));
    if (log == nullptr) return std::unexpected(std::string("missing field `log`"));
  } else if (const types::JsonArray* array = read->as_array()) {
    if (array->size() != 2) {
      return std::unexpected("invalid length " + std::to_string(array->size()) +
                             ", expected struct EvaluateResponse with 2 elements");
    }
    output = &(*array)[0];
    log = &(*array)[1];
  } else {
    return std::unexpected(std::string("invalid type: expected struct EvaluateResponse"));
  }
  const types::JsonArray* entries = log->as_array();
  if (entries == nullptr) return std::unexpected(std::string("invalid type: expected a sequence"));
  return EvaluateResponse{*output, std::vector<types::JsonValue>(entries->begin(), entries->end())};
}

// Runs the jobs until the promise settles; rejected and stuck promises are failures.
std::expected<void, JsError> settle_prelude(JsRuntime& runtime, JSContext* context, JSValue promise) {
  while (JS_PromiseState(context, promise) == JS_PROMISE_PENDING) {
    if (!runtime.run_pending_job()) return std::unexpected(JsError::would_block());
  }
  if (JS_PromiseState(context, promise) == JS_PROMISE_REJECTED) {
    JS_Throw(context, JS_PromiseResult(context, promise));
    return std::unexpected(JsError::thrown());
  }
  return {};
}

std::expected<types::Variable, BoxedError> run_script(FunctionV1Context& context,
                                                      std::chrono::steady_clock::time_point start) {
  std::expected<std::shared_ptr<JsRuntime>, JsError> runtime = JsRuntime::create();
  if (!runtime) {
    return std::unexpected(BoxedError::message("Failed to create JS Runtime: Failed to create runtime"));
  }
  (*runtime)->set_module_loader(&resolve_script_module, &load_script_module);
  (*runtime)->set_interrupt_handler(js::FunctionInterruptHandler(start, script_time_limit_millis));
  std::expected<std::unique_ptr<js::JsContext>, JsError> owner = js::JsContext::create(*runtime);
  if (!owner) return std::unexpected(failure("Failed to create context", owner.error().display_text()));
  JSContext* js = (*owner)->get();
  const auto entry = JsRuntime::enter(js);

  std::string input_json;
  types::compact_text::append<InputLiteralStyle>(context.input, input_json);

  auto script_error = [&](const JsError& error) {
    return std::unexpected(BoxedError::message(js::script_exception_error(js, error)));
  };
  const std::string prelude(prelude_source);
  JsValue prelude_promise = JsValue::adopt(
      js, JS_Eval(js, prelude.c_str(), prelude.size(), "main", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT));
  if (prelude_promise.is_exception()) return script_error(JsError::thrown());
  if (std::expected<void, JsError> ready = settle_prelude(**runtime, js, prelude_promise.get()); !ready) {
    return script_error(ready.error());
  }

  const JsValue global = JsValue::adopt(js, JS_GetGlobalObject(js));
  if (JS_SetPropertyStr(js, global.get(), "log", JS_NewArray(js)) < 0) {
    return script_error(JsError::thrown());
  }
  const std::string text = std::string(context.content->view()) + ";main(" + input_json + ")";
  if (text.find('\0') != std::string::npos) return script_error(JsError::nul_byte(text.find('\0')));
  const JsValue value = JsValue::adopt(
      js, JS_Eval(js, text.c_str(), text.size(), "eval_script", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_STRICT));
  if (value.is_exception()) return script_error(JsError::thrown());
  if (!value.is_string()) return script_error(JsError::from_js("value", "string"));
  std::expected<std::string, JsError> result = js::js_string_text(js, value.get());
  if (!result) return script_error(result.error());

  std::expected<EvaluateResponse, std::string> response = read_evaluate_response(*result);
  if (!response) return std::unexpected(failure("Failed to parse function result", response.error()));
  std::expected<types::Variable, types::JsonConversionError> output =
      types::variable_from_json(std::move(response->output));
  if (!output) {
    return std::unexpected(failure("Failed to parse function result",
                                   std::string(types::json_conversion_error_text(output.error()))));
  }
  if (context.trace_data) context.trace_data->items = std::move(response->log);
  return std::move(*output);
}

}  // namespace

asio::awaitable<NodeResult> function_node_v1_handle(FunctionV1Context context) {
  const auto start = std::chrono::steady_clock::now();
  std::expected<types::Variable, BoxedError> output = run_script(context, start);
  if (!output) co_return std::unexpected(node_error_with_trace(context, std::move(output.error())));
  co_return node_success(context, std::move(*output));
}

}  // namespace qel::engine
