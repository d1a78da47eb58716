#include "bindings/nodejs/src/expression/expression_functions.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bindings/nodejs/src/binding/callback_arguments.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/inline_runs.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/js_to_json.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/promise_task.h"
#include "bindings/nodejs/src/expression/expression_bodies.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using Callback = std::expected<napi_value, ErrorValue>;

// What differs between the three functions: how the context is read and which body runs.
struct ExpressionFunction {
  ContextArgument context;
  BodyResult (*run)(std::string_view, types::Variable);
};

constexpr ExpressionFunction standard_expression{ContextArgument::Optional, run_expression};
constexpr ExpressionFunction unary_expression{ContextArgument::Required, run_unary_expression};
constexpr ExpressionFunction template_rendering{ContextArgument::Required, run_template};

struct Arguments {
  std::string source;
  ContextText context;
};

// Both forms read and convert their arguments on the JavaScript thread, before anything else.
std::expected<Arguments, ErrorValue> read_arguments(napi_env env, napi_callback_info info,
                                                    const ExpressionFunction& function) {
  QEL_ASSIGN_OR_RETURN(auto argv, callback_arguments<2>(env, info));
  QEL_ASSIGN_OR_RETURN(auto source, read_string_argument(env, argv.values[0]));
  QEL_ASSIGN_OR_RETURN(auto context, read_context_argument(env, argv.values[1], function.context));
  return Arguments{std::move(source), std::move(context)};
}

// Where the body runs: the context becomes Variables there.
BodyResult run_body(const ExpressionFunction& function, const Arguments& arguments) {
  auto context = body_context(arguments.context);
  if (!context) return std::unexpected(std::move(context.error()));
  return function.run(arguments.source, std::move(*context));
}

template <const ExpressionFunction& Function>
napi_value sync_form(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(auto arguments, read_arguments(env, info, Function));
    BodyResult result = run_body(Function, arguments);
    if (!result) return std::unexpected(own_error(result.error().message));
    return json_to_js(env, *result);
  });
}

template <const ExpressionFunction& Function>
std::optional<TaskOutcome> promise_body(const Arguments& arguments) {
  BodyResult result = run_body(Function, arguments);
  if (result) return TaskOutcome(std::move(*result));
  // A context the value layer cannot take ends the body without an outcome, which the promise
  // reports as "Hook timed out".
  if (result.error().kind == BodyFailureKind::ContextConversion) return std::nullopt;
  return TaskOutcome(std::unexpected(own_error(result.error().message)));
}

// On the JavaScript thread when it is free for the source (inline_runs.h), on the runtime
// otherwise.
template <const ExpressionFunction& Function>
napi_value promise_form(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    auto arguments = read_arguments(env, info, Function);
    if (!arguments) return std::unexpected(std::move(arguments.error()));
    if (InlineRuns* runs = free_inline_runs(env, arguments->source)) {
      const auto start = std::chrono::steady_clock::now();
      std::optional<TaskOutcome> outcome = promise_body<Function>(*arguments);
      const std::chrono::nanoseconds took = std::chrono::steady_clock::now() - start;
      runs->note_time(arguments->source, took);
      runs->note_run(env, took);
      // As a runtime task that ends without an outcome.
      if (!outcome) outcome.emplace(std::unexpected(fixed_error(hook_timed_out_text)));
      return settled_promise(env, json_settle_step(std::move(*outcome)));
    }
    return spawn_promise_task(
        env, [arguments = std::move(*arguments)]() mutable -> std::optional<TaskOutcome> {
          return promise_body<Function>(arguments);
        });
  });
}

}  // namespace

// Each creator names the function's internal name, which appears in the error when Node-API
// refuses to create it.
void record_evaluate_expression_sync(ModuleRecords& records) {
  records.record_function("evaluateExpressionSync", [](napi_env env) {
    return create_function(env, "evaluateExpressionSync", sync_form<standard_expression>,
                           "evaluate_expression_sync");
  });
}

void record_evaluate_unary_expression_sync(ModuleRecords& records) {
  records.record_function("evaluateUnaryExpressionSync", [](napi_env env) {
    return create_function(env, "evaluateUnaryExpressionSync", sync_form<unary_expression>,
                           "evaluate_unary_expression_sync");
  });
}

void record_render_template_sync(ModuleRecords& records) {
  records.record_function("renderTemplateSync", [](napi_env env) {
    return create_function(env, "renderTemplateSync", sync_form<template_rendering>,
                           "render_template_sync");
  });
}

void record_evaluate_expression(ModuleRecords& records) {
  records.record_function("evaluateExpression", [](napi_env env) {
    return create_function(env, "evaluateExpression", promise_form<standard_expression>,
                           "evaluate_expression");
  });
}

void record_evaluate_unary_expression(ModuleRecords& records) {
  records.record_function("evaluateUnaryExpression", [](napi_env env) {
    return create_function(env, "evaluateUnaryExpression", promise_form<unary_expression>,
                           "evaluate_unary_expression");
  });
}

void record_render_template(ModuleRecords& records) {
  records.record_function("renderTemplate", [](napi_env env) {
    return create_function(env, "renderTemplate", promise_form<template_rendering>,
                           "render_template");
  });
}

}  // namespace qel::bindings
