#include "core/engine/nodes/function/v2/qel_module.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/js/js_kind.h"
#include "core/js/js_runtime.h"
#include "core/js/value_conversion.h"
#include "core/engine/extensions/node_extensions.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/engine/response/response_json.h"
#include "core/engine/walk/walk_extensions.h"
#include "core/expression/isolate/entry_points.h"

namespace qel::engine {

using js::JsError;
using js::JsValue;

namespace {

constexpr int declared_arguments = 2;

JSValue throw_error(JSContext* context, const JsError& error) {
  if (!error.is_thrown()) js::rethrow_conversion_error(context, error);
  return JS_EXCEPTION;
}

JSValue throw_text(JSContext* context, const std::string& text) {
  js::throw_message(context, text);
  return JS_EXCEPTION;
}

// Both arguments are required; more are ignored.
bool has_arguments(JSContext* context, int argc) {
  if (argc >= declared_arguments) return true;
  throw_text(context, "Error calling function with " + std::to_string(argc) +
                          " argument(s) while " + std::to_string(declared_arguments) +
                          " where expected");
  return false;
}

std::expected<std::string, JsError> string_argument(JSContext* context, JSValue value) {
  if (!JS_IsString(value)) return std::unexpected(JsError::from_js(js::js_kind_name_of(context, value), "string"));
  return js::js_string_text(context, value);
}

template <class Evaluate>
JSValue run_expression(JSContext* context, int argc, JSValue* argv, Evaluate evaluate) {
  if (!has_arguments(context, argc)) return JS_EXCEPTION;
  std::expected<std::string, JsError> source = string_argument(context, argv[0]);
  if (!source) return throw_error(context, source.error());
  std::expected<types::Variable, JsError> scope = js::js_to_variable(context, argv[1]);
  if (!scope) return throw_error(context, scope.error());
  auto result = evaluate(*source, std::move(*scope));
  if (!result) return throw_text(context, expression::isolate_error_text(result.error()));
  std::expected<JsValue, JsError> value = js::variable_to_js(context, types::Variable(*result));
  if (!value) return throw_error(context, value.error());
  return value->release();
}

JSValue evaluate_expression_function(JSContext* context, JSValue, int argc, JSValue* argv) {
  return run_expression(context, argc, argv, [](std::string_view source, types::Variable scope) {
    return expression::evaluate_expression(source, std::move(scope));
  });
}

JSValue evaluate_unary_function(JSContext* context, JSValue, int argc, JSValue* argv) {
  return run_expression(context, argc, argv, [](std::string_view source, types::Variable scope) {
    return expression::evaluate_unary_expression(source, std::move(scope));
  });
}

// The arguments of `evaluate` and `__evaluate`: a key text, a context, and options that must be
// an object when given; none when a refusal was thrown.
struct EvaluationArguments {
  std::string key;
  types::Variable scope;
};

std::optional<EvaluationArguments> evaluation_arguments(JSContext* context, int argc, JSValue* argv) {
  if (!has_arguments(context, argc)) return std::nullopt;
  std::expected<std::string, JsError> key = string_argument(context, argv[0]);
  if (!key) {
    throw_error(context, key.error());
    return std::nullopt;
  }
  std::expected<types::Variable, JsError> scope = js::js_to_variable(context, argv[1]);
  if (!scope) {
    throw_error(context, scope.error());
    return std::nullopt;
  }
  if (argc > 2 && !JS_IsObject(argv[2])) {
    throw_error(context, JsError::from_js(js::js_kind_name_of(context, argv[2]), "object"));
    return std::nullopt;
  }
  return EvaluationArguments{std::move(*key), std::move(*scope)};
}

// evaluate(key, context, options): hands a copy of the context to the global `__evaluate`.
JSValue evaluate_function(JSContext* context, JSValue, int argc, JSValue* argv) {
  std::optional<EvaluationArguments> given = evaluation_arguments(context, argc, argv);
  if (!given) return JS_EXCEPTION;
  std::string* key = &given->key;
  types::Variable* scope = &given->scope;
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  std::expected<JsValue, JsError> target = js::get_property(context, global.get(), "__evaluate");
  if (!target) return JS_EXCEPTION;
  if (!JS_IsFunction(context, target->get())) {
    return throw_error(context, JsError::from_js(js::js_kind_name_of(context, target->get()), "function"));
  }
  std::expected<JsValue, JsError> key_value = js::new_js_string(context, *key);
  if (!key_value) return JS_EXCEPTION;
  std::expected<JsValue, JsError> scope_value = js::variable_to_js(context, *scope);
  if (!scope_value) return throw_error(context, scope_value.error());
  JSValue arguments[3] = {key_value->get(), scope_value->get(), argc > 2 ? argv[2] : JS_UNDEFINED};
  return JS_Call(context, target->get(), JS_UNDEFINED, argc > 2 ? 3 : 2, arguments);
}

struct NamedFunction {
  const char* name;
  JSCFunction* function;
};

constexpr NamedFunction module_functions[] = {
    {"evaluateExpression", &evaluate_expression_function},
    {"evaluateUnaryExpression", &evaluate_unary_function},
    {"evaluate", &evaluate_function},
};

std::expected<JSModuleDef*, JsError> create_qel_module(JSContext* context, std::string name) {
  js::JsContext* owner = js::JsContext::of(context);
  if (owner == nullptr) return std::unexpected(JsError::loading(name));
  const auto entry = js::JsRuntime::enter(context);
  JsValue defaults = JsValue::adopt(context, JS_NewObject(context));
  if (defaults.is_exception()) return std::unexpected(JsError::thrown());
  std::vector<js::NativeExport> exports;
  for (const NamedFunction& named : module_functions) {
    JsValue function = JsValue::adopt(
        context, JS_NewCFunction(context, named.function, named.name, declared_arguments));
    if (function.is_exception()) return std::unexpected(JsError::thrown());
    if (JS_SetPropertyStr(context, defaults.get(), named.name, JsValue(function).release()) < 0) {
      return std::unexpected(JsError::thrown());
    }
    exports.push_back({named.name, std::move(function)});
  }
  exports.push_back({"default", std::move(defaults)});
  return owner->new_native_module(name, std::move(exports));
}

// The loader and adapter `__evaluate` evaluates with: those of the evaluation that made the
// runtime.
struct EvaluateServices {
  std::shared_ptr<Loader> loader;
  std::shared_ptr<CustomNodeAdapter> adapter;
  // The evaluation's own: what it starts from function code counts against it.
  std::shared_ptr<EvaluationBudget> budget;
};

// A global property's value read as an unsigned 8-bit integer, the way `config` is read.
std::expected<std::uint8_t, std::string> config_byte(JSContext* context, JSValue config,
                                                     std::string_view name) {
  std::expected<JsValue, JsError> value = js::get_property(context, config, name);
  if (!value) return std::unexpected(js::JsError::thrown().display_text());
  const JSValue raw = value->get();
  std::int64_t number = 0;
  if (JS_VALUE_GET_TAG(raw) == JS_TAG_INT) {
    number = JS_VALUE_GET_INT(raw);
  } else if (JS_VALUE_GET_TAG(raw) == JS_TAG_FLOAT64) {
    const double real = JS_VALUE_GET_FLOAT64(raw);
    if (std::isnan(real)) {
      number = 0;
    } else if (real <= -2147483648.0) {
      number = -2147483648LL;
    } else if (real >= 2147483647.0) {
      number = 2147483647LL;
    } else {
      number = static_cast<std::int64_t>(real);
    }
  } else {
    return std::unexpected(JsError::from_js(js::js_kind_name_of(context, raw), "i32").display_text());
  }
  if (number < 0) return std::unexpected(JsError::from_js("i32", "u8", "Underflow").display_text());
  if (number > 255) return std::unexpected(JsError::from_js("i32", "u8", "Overflow").display_text());
  return static_cast<std::uint8_t>(number);
}

struct NestedRequest {
  EvaluateServices services;
  std::string key;
  types::Variable context;
  std::uint8_t iteration = 0;
  std::uint8_t max_depth = 0;
  bool trace = false;
};

asio::awaitable<SpawnedTasks::EvaluationOutcome> nested_evaluation(NestedRequest request) {
  if (!request.services.budget->take_node_run()) co_return std::unexpected(NodeRunLimitExceeded{}.display());
  LoadResult loaded = co_await request.services.loader->load(request.key);
  if (!loaded) co_return std::unexpected(loaded.error().display());
  NodeExtensions extensions = default_node_extensions();
  extensions.loader = request.services.loader;
  extensions.adapter = request.services.adapter;
  extensions.budget = request.services.budget;
  const std::shared_ptr<const NestedEvaluator> nested = extensions.nested;
  // Made before it is awaited: GCC 12 mishandles temporaries inside a co_await expression.
  auto walking = nested->evaluate(DecisionGraphConfig{std::move(extensions), std::move(*loaded),
                                                      request.iteration, request.max_depth,
                                                      request.trace},
                                  std::move(request.context));
  auto walked = co_await std::move(walking);
  if (!walked) co_return std::unexpected(graph_error_display(walked.error()));
  GraphEvaluation& outcome = *walked;
  if (!outcome) co_return std::unexpected(outcome.error().display());
  co_return response_json(std::move(*outcome),
                          request.trace ? types::TraceMode::Default : types::TraceMode::None);
}

// The nesting of the evaluation `__evaluate` starts: one level below the deeper of the running
// node and the global `config`, under the smaller of their limits. Code can replace `config`,
// so its values may lower the limit but never raise it nor reset the depth.
std::expected<std::pair<std::uint8_t, std::uint8_t>, std::string> nested_depth(JSContext* context) {
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  std::expected<JsValue, JsError> config = js::get_property(context, global.get(), "config");
  if (!config) return std::unexpected(JsError::thrown().display_text());
  if (!config->is_object()) {
    return std::unexpected(JsError::from_js(js::js_kind_name_of(context, config->get()), "object").display_text());
  }
  std::expected<std::uint8_t, std::string> iteration = config_byte(context, config->get(), "iteration");
  if (!iteration) return std::unexpected(iteration.error());
  std::expected<std::uint8_t, std::string> max_depth = config_byte(context, config->get(), "maxDepth");
  if (!max_depth) return std::unexpected(max_depth.error());
  FunctionRuntime* runtime = FunctionRuntime::of(context);
  const FunctionRuntime::NodeDepth node = runtime ? runtime->node_depth() : FunctionRuntime::NodeDepth{};
  const std::uint8_t deepest = std::max(node.iteration, *iteration);
  const std::uint8_t limit = std::min(node.max_depth, *max_depth);
  // A nested iteration past 255 has no 8-bit form; it can never be under the limit.
  if (deepest == 255) return std::unexpected(std::string("Depth limit exceeded"));
  return std::pair{static_cast<std::uint8_t>(deepest + 1), limit};
}

JSValue evaluate_global(JSContext* context, JSValue, int argc, JSValue* argv, int, JSValue* data) {
  std::optional<EvaluationArguments> given = evaluation_arguments(context, argc, argv);
  if (!given) return JS_EXCEPTION;
  std::string* key = &given->key;
  types::Variable* scope = &given->scope;
  FunctionRuntime* runtime = FunctionRuntime::of(context);
  const auto* services =
      runtime ? static_cast<const EvaluateServices*>(JS_GetOpaque(data[0], runtime->evaluate_class()))
              : nullptr;
  if (runtime == nullptr || services == nullptr) {
    return JS_ThrowInternalError(context, "no function runtime");
  }
  JSValue resolving[2];
  JsValue promise = JsValue::adopt(context, JS_NewPromiseCapability(context, resolving));
  if (promise.is_exception()) return JS_EXCEPTION;
  JsValue resolve = JsValue::adopt(context, resolving[0]);
  JsValue reject = JsValue::adopt(context, resolving[1]);

  auto depth = nested_depth(context);
  bool trace = false;
  if (depth && argc > 2) {
    std::expected<JsValue, JsError> flag = js::get_property(context, argv[2], "trace");
    if (!flag) return JS_EXCEPTION;
    trace = JS_IsBool(flag->get()) && JS_ToBool(context, flag->get()) != 0;
  }
  if (!depth) {
    runtime->tasks().evaluate(
        [](std::string text) -> asio::awaitable<SpawnedTasks::EvaluationOutcome> {
          co_return std::unexpected(std::move(text));
        }(std::move(depth.error())),
        std::move(resolve), std::move(reject));
    return promise.release();
  }
  runtime->tasks().evaluate(
      nested_evaluation(NestedRequest{*services, std::move(*key), std::move(*scope), depth->first,
                                      depth->second, trace}),
      std::move(resolve), std::move(reject));
  return promise.release();
}

void finalize_services(JSRuntime*, JSValue value) {
  const std::unique_ptr<EvaluateServices> services(
      static_cast<EvaluateServices*>(JS_GetOpaque(value, JS_GetClassID(value))));
}

const JSClassDef services_class_def = {"EvaluateServices", &finalize_services, nullptr, nullptr,
                                       nullptr};

std::expected<void, FunctionError> install_evaluate(FunctionRuntime& runtime,
                                                    const EvaluateServices& services) {
  JSContext* context = runtime.context();
  const auto entry = js::JsRuntime::enter(context);
  JSRuntime* engine = JS_GetRuntime(context);
  JSClassID id = 0;
  JS_NewClassID(engine, &id);
  if (JS_NewClass(engine, id, &services_class_def) < 0) {
    return std::unexpected(FunctionError::Runtime{JsError::allocation().display_text()});
  }
  runtime.set_evaluate_class(id);
  JsValue holder = JsValue::adopt(context, JS_NewObjectClass(context, static_cast<int>(id)));
  if (holder.is_exception()) return std::unexpected(caught(context, JsError::thrown()));
  JS_SetOpaque(holder.get(), std::make_unique<EvaluateServices>(services).release());
  JSValue data[1] = {holder.get()};
  JsValue function = JsValue::adopt(
      context, JS_NewCFunctionData(context, &evaluate_global, declared_arguments, 0, 1, data));
  if (function.is_exception()) return std::unexpected(caught(context, JsError::thrown()));
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  if (JS_SetPropertyStr(context, global.get(), "__evaluate", function.release()) < 0) {
    return std::unexpected(caught(context, JsError::thrown()));
  }
  return {};
}

}  // namespace

js::NativeModule qel_native_module() { return {"qel", &create_qel_module}; }

GlobalInstaller evaluate_installer(std::shared_ptr<Loader> loader,
                                   std::shared_ptr<CustomNodeAdapter> adapter,
                                   std::shared_ptr<EvaluationBudget> budget) {
  return [services = EvaluateServices{std::move(loader), std::move(adapter), std::move(budget)}](
             FunctionRuntime& runtime, bool repeat) -> std::expected<void, FunctionError> {
    if (repeat) return {};
    return install_evaluate(runtime, services);
  };
}

}  // namespace qel::engine
