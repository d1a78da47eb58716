#include "core/engine/nodes/function/v2/qel_module.h"

#include <string>

#include "core/engine/nodes/function/quickjs/js_kind.h"
#include "core/engine/nodes/function/quickjs/js_runtime.h"
#include "core/engine/nodes/function/quickjs/value_conversion.h"
#include "core/expression/isolate/entry_points.h"

namespace qel::engine {

using quickjs::JsError;
using quickjs::JsValue;

namespace {

constexpr int declared_arguments = 2;

JSValue throw_error(JSContext* context, const JsError& error) {
  if (!error.is_thrown()) quickjs::rethrow_conversion_error(context, error);
  return JS_EXCEPTION;
}

JSValue throw_text(JSContext* context, const std::string& text) {
  quickjs::throw_message(context, text);
  return JS_EXCEPTION;
}

std::string kind_name(JSContext* context, JSValue value) {
  const std::expected<quickjs::JsKind, JsError> kind = quickjs::js_kind_of(context, value);
  if (!kind) {
    JS_FreeValue(context, JS_GetException(context));
    return std::string(quickjs::js_kind_name(quickjs::JsKind::Unknown));
  }
  return std::string(quickjs::js_kind_name(*kind));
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
  if (!JS_IsString(value)) return std::unexpected(JsError::from_js(kind_name(context, value), "String"));
  return quickjs::js_string_text(context, value);
}

template <class Evaluate>
JSValue run_expression(JSContext* context, int argc, JSValue* argv, Evaluate evaluate) {
  if (!has_arguments(context, argc)) return JS_EXCEPTION;
  std::expected<std::string, JsError> source = string_argument(context, argv[0]);
  if (!source) return throw_error(context, source.error());
  std::expected<types::Variable, JsError> scope = quickjs::js_to_variable(context, argv[1]);
  if (!scope) return throw_error(context, scope.error());
  auto result = evaluate(*source, std::move(*scope));
  if (!result) return throw_text(context, expression::isolate_error_text(result.error()));
  std::expected<JsValue, JsError> value = quickjs::variable_to_js(context, types::Variable(*result));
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

// evaluate(key, context, options): hands a copy of the context to the global `__evaluate`.
JSValue evaluate_function(JSContext* context, JSValue, int argc, JSValue* argv) {
  if (!has_arguments(context, argc)) return JS_EXCEPTION;
  std::expected<std::string, JsError> key = string_argument(context, argv[0]);
  if (!key) return throw_error(context, key.error());
  std::expected<types::Variable, JsError> scope = quickjs::js_to_variable(context, argv[1]);
  if (!scope) return throw_error(context, scope.error());
  if (argc > 2 && !JS_IsObject(argv[2])) {
    return throw_error(context, JsError::from_js(kind_name(context, argv[2]), "object"));
  }
  const JsValue global = JsValue::adopt(context, JS_GetGlobalObject(context));
  std::expected<JsValue, JsError> target = quickjs::get_property(context, global.get(), "__evaluate");
  if (!target) return JS_EXCEPTION;
  if (!JS_IsFunction(context, target->get())) {
    return throw_error(context, JsError::from_js(kind_name(context, target->get()), "function"));
  }
  std::expected<JsValue, JsError> key_value = quickjs::new_js_string(context, *key);
  if (!key_value) return JS_EXCEPTION;
  std::expected<JsValue, JsError> scope_value = quickjs::variable_to_js(context, *scope);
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
  quickjs::JsContext* owner = quickjs::JsContext::of(context);
  if (owner == nullptr) return std::unexpected(JsError::loading(name));
  const auto entry = quickjs::JsRuntime::enter(context);
  JsValue defaults = JsValue::adopt(context, JS_NewObject(context));
  if (defaults.is_exception()) return std::unexpected(JsError::thrown());
  std::vector<quickjs::NativeExport> exports;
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

}  // namespace

quickjs::NativeModule qel_native_module() { return {"qel", &create_qel_module}; }

GlobalInstaller evaluate_installer(std::shared_ptr<Loader> loader,
                                   std::shared_ptr<CustomNodeAdapter> adapter) {
  return [loader = std::move(loader), adapter = std::move(adapter)](FunctionRuntime&,
                                                                     bool repeat) -> std::expected<void, FunctionError> {
    (void)repeat;
    return {};
  };
}

}  // namespace qel::engine
