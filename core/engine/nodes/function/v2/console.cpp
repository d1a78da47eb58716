#include "core/engine/nodes/function/v2/console.h"

#include <cmath>
#include <memory>

#include "core/js/js_kind.h"
#include "core/js/js_runtime.h"
#include "core/js/js_value.h"
#include "core/types/json/json_writer.h"
#include "core/types/limits.h"

namespace qel::engine {

using js::JsError;
using js::JsValue;

namespace {

struct ConsoleState {
  std::vector<ConsoleLogEntry> logs;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::size_t logged_bytes = 0;  // the lines of `logs`, all together
  bool cut = false;              // the log reached its bound and ended with the cut entry
};

// The log's last entry once it reached its bound; it reads like a logged string.
std::string cut_entry_line() {
  std::string line;
  types::append_json_string(
      line, "console log cut: a handler call keeps at most " +
                std::to_string(types::limits::max_console_log_entries) + " entries and " +
                std::to_string(types::limits::max_console_log_bytes) + " bytes of logged text");
  return line;
}

// Keeps the entry while the log stays within its bounds; the first entry past them is replaced
// by the cut entry, and nothing is kept after it. Tracing only observes: the run goes on exactly
// as it would untraced.
void record(ConsoleState& state, ConsoleLogEntry entry, std::size_t entry_bytes) {
  if (state.cut) return;
  if (state.logs.size() < types::limits::max_console_log_entries &&
      entry_bytes <= types::limits::max_console_log_bytes - state.logged_bytes) {
    state.logged_bytes += entry_bytes;
    state.logs.push_back(std::move(entry));
    return;
  }
  state.cut = true;
  state.logs.push_back(ConsoleLogEntry{{cut_entry_line()}, entry.ms_since_run});
}

JSValue throw_error(JSContext* context, const JsError& error) {
  js::rethrow_conversion_error(context, error);
  return JS_EXCEPTION;
}

JSValue throw_conversion(JSContext* context, JSValue value, std::string_view target) {
  return throw_error(context, JsError::from_js(js::js_kind_name_of(context, value), target));
}

void finalize_console(JSRuntime* runtime, JSValue value) {
  // A Console's opaque pointer is always a ConsoleState made by new_console.
  const std::unique_ptr<ConsoleState> state(
      static_cast<ConsoleState*>(JS_GetOpaque(value, JS_GetClassID(value))));
  (void)runtime;
}

const JSClassDef console_class_def = {"Console", &finalize_console, nullptr, nullptr, nullptr};

ConsoleState* console_of(JSContext* context, JSValue value) {
  FunctionRuntime* runtime = FunctionRuntime::of(context);
  if (runtime == nullptr) return nullptr;
  return static_cast<ConsoleState*>(JS_GetOpaque(value, runtime->console_class()));
}

std::expected<JsValue, JsError> new_console(JSContext* context, JSClassID console_class) {
  JsValue object = JsValue::adopt(context, JS_NewObjectClass(context, static_cast<int>(console_class)));
  if (object.is_exception()) return std::unexpected(JsError::thrown());
  auto state = std::make_unique<ConsoleState>();
  JS_SetOpaque(object.get(), state.release());
  return object;
}

JSValue console_new(JSContext* context, JSValue, int, JSValue*) {
  FunctionRuntime* runtime = FunctionRuntime::of(context);
  if (runtime == nullptr) return JS_ThrowInternalError(context, "no function runtime");
  std::expected<JsValue, JsError> console = new_console(context, runtime->console_class());
  if (!console) return JS_EXCEPTION;
  return console->release();
}

// The `trace` property of the global `config`, read anew at every call.
std::expected<bool, JsError> tracing(JSContext* context) {
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  std::expected<JsValue, JsError> config = js::get_property(context, global.get(), "config");
  if (!config) return std::unexpected(config.error());
  if (!config->is_object()) {
    return std::unexpected(JsError::from_js(js::js_kind_name_of(context, config->get()), "object"));
  }
  std::expected<JsValue, JsError> trace = js::get_property(context, config->get(), "trace");
  if (!trace) return std::unexpected(trace.error());
  if (!JS_IsBool(trace->get())) {
    return std::unexpected(JsError::from_js(js::js_kind_name_of(context, trace->get()), "bool"));
  }
  return JS_ToBool(context, trace->get()) != 0;
}

JSValue console_log(JSContext* context, JSValue self, int argc, JSValue* argv) {
  ConsoleState* state = console_of(context, self);
  if (state == nullptr) return throw_conversion(context, self, "Console");
  std::expected<bool, JsError> trace = tracing(context);
  if (!trace) {
    if (trace.error().is_thrown()) return JS_EXCEPTION;
    return throw_error(context, trace.error());
  }
  if (!*trace) return JS_UNDEFINED;
  // Every argument is turned into text even once the log is cut, so that a call throws exactly
  // when it would have; only what is kept is bounded.
  ConsoleLogEntry entry;
  std::size_t entry_bytes = 0;
  for (int i = 0; i < argc; ++i) {
    const JsValue text = JsValue::adopt(context, JS_JSONStringify(context, argv[i], JS_UNDEFINED,
                                                                  JS_UNDEFINED));
    if (text.is_exception()) return JS_EXCEPTION;
    std::string line;
    if (!text.is_undefined()) {
      std::expected<std::string, JsError> read = js::js_string_text(context, text.get());
      if (!read) return JS_EXCEPTION;
      line = std::move(*read);
    }
    entry_bytes += line.size();
    // Lines beyond what the log can still hold are not kept: the entry will not be.
    if (!state->cut && entry_bytes <= types::limits::max_console_log_bytes) {
      entry.lines.push_back(std::move(line));
    }
  }
  entry.ms_since_run = whole_millis_since(state->start, std::chrono::steady_clock::now());
  record(*state, std::move(entry), entry_bytes);
  return JS_UNDEFINED;
}

// 2^64, above which a number of milliseconds has no unsigned 64-bit form.
constexpr double two_to_64 = 18446744073709551616.0;

JSValue console_sleep(JSContext* context, JSValue self, int argc, JSValue* argv) {
  if (console_of(context, self) == nullptr) return throw_conversion(context, self, "Console");
  const JSValue argument = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (!JS_IsNumber(argument)) return throw_conversion(context, argument, "f64");
  double ms = 0;
  if (JS_ToFloat64(context, &ms, argument) < 0) return JS_EXCEPTION;
  if (ms < 0) return throw_error(context, JsError::from_js("f64", "u64", "Underflow"));
  if (ms > two_to_64) return throw_error(context, JsError::from_js("f64", "u64", "Overflow"));
  std::uint64_t millis = 0;
  if (ms >= two_to_64) {
    millis = UINT64_MAX;
  } else if (!std::isnan(ms)) {
    millis = static_cast<std::uint64_t>(ms);
  }
  FunctionRuntime* runtime = FunctionRuntime::of(context);
  if (runtime == nullptr) return JS_ThrowInternalError(context, "no function runtime");
  JSValue resolving[2];
  JSValue promise = JS_NewPromiseCapability(context, resolving);
  if (JS_IsException(promise)) return JS_EXCEPTION;
  JS_FreeValue(context, resolving[1]);
  // Whole seconds and the remaining nanoseconds; a wait beyond the clock's range waits as long
  // as the clock can.
  const std::uint64_t max_seconds =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::nanoseconds::max())
                                     .count()) -
      1;
  const std::uint64_t seconds = millis / 1000;
  const std::chrono::nanoseconds duration =
      seconds >= max_seconds
          ? std::chrono::nanoseconds::max()
          : std::chrono::seconds(seconds) + std::chrono::nanoseconds((millis % 1000) * 1'000'000);
  runtime->tasks().sleep(duration, JsValue::adopt(context, resolving[0]));
  return promise;
}

const JSCFunctionListEntry console_methods[] = {
    JS_CFUNC_DEF("new", 0, console_new),
    JS_CFUNC_DEF("log", 0, console_log),
    JS_CFUNC_DEF("sleep", 1, console_sleep),
};

}  // namespace

std::uint64_t whole_millis_since(std::chrono::steady_clock::time_point start,
                                 std::chrono::steady_clock::time_point now) noexcept {
  if (now < start) return 0;
  const auto elapsed = now - start;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  return static_cast<std::uint64_t>(seconds.count()) * 1000 +
         static_cast<std::uint64_t>(nanos.count()) / 1'000'000;
}

std::expected<JSClassID, JsError> register_console_class(JSRuntime* runtime, JSContext* context) {
  JSClassID id = 0;
  JS_NewClassID(runtime, &id);
  if (JS_NewClass(runtime, id, &console_class_def) < 0) return std::unexpected(JsError::allocation());
  JsValue prototype = JsValue::adopt(context, JS_NewObject(context));
  if (prototype.is_exception()) return std::unexpected(JsError::thrown());
  JS_SetPropertyFunctionList(context, prototype.get(), console_methods,
                             static_cast<int>(std::size(console_methods)));
  JS_SetClassProto(context, id, prototype.release());
  return id;
}

std::expected<void, FunctionError> install_console(FunctionRuntime& runtime, bool) {
  JSContext* context = runtime.context();
  const auto entry = js::JsRuntime::enter(context);
  std::expected<JsValue, JsError> console = new_console(context, runtime.console_class());
  if (!console) return std::unexpected(caught(context, console.error()));
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  if (JS_SetPropertyStr(context, global.get(), "console", console->release()) < 0) {
    return std::unexpected(caught(context, JsError::thrown()));
  }
  return {};
}

std::expected<std::vector<ConsoleLogEntry>, JsError> console_snapshot(FunctionRuntime& runtime) {
  JSContext* context = runtime.context();
  const auto entry = js::JsRuntime::enter(context);
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  std::expected<JsValue, JsError> console = js::get_property(context, global.get(), "console");
  if (!console) return std::unexpected(console.error());
  const auto* state =
      static_cast<const ConsoleState*>(JS_GetOpaque(console->get(), runtime.console_class()));
  if (state == nullptr) {
    return std::unexpected(JsError::from_js(js::js_kind_name_of(context, console->get()), "Console"));
  }
  return state->logs;
}

}  // namespace qel::engine
