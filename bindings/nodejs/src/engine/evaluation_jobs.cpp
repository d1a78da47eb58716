#include "bindings/nodejs/src/engine/evaluation_jobs.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/result_text.h"
#include "bindings/nodejs/src/binding/settle_hub.h"
#include "bindings/nodejs/src/decision/decision_class.h"
#include "core/async/worker_pool.h"
#include "core/types/json/json_writer.h"
#include "core/types/support/expected.h"
#include "core/types/variable/json_conversion.h"

namespace qel::bindings {
namespace {

using Settled = std::expected<napi_value, ErrorValue>;

// {success, data} or {success, error}, the keys in that order.
Settled safe_result(napi_env env, bool success, napi_value payload) {
  napi_value object = nullptr;
  napi_value flag = nullptr;
  QEL_TRY(check(napi_create_object(env, &object), "Failed to create the safe result"));
  QEL_TRY(check(napi_get_boolean(env, success, &flag), "Failed to create the safe result"));
  QEL_TRY(check(napi_set_named_property(env, object, "success", flag),
                "Failed to create the safe result"));
  QEL_TRY(check(napi_set_named_property(env, object, success ? "data" : "error", payload),
                "Failed to create the safe result"));
  return object;
}

// The settle step of a value made on the JavaScript thread by `make`, in the method's form. A
// failure of `make` itself rejects in both forms.
template <class Make>
SettleStep value_step(ResultForm form, Make make) {
  return [form, make = std::move(make)](napi_env env) mutable -> Settled {
    QEL_ASSIGN_OR_RETURN(napi_value value, make(env));
    if (form == ResultForm::Plain) return value;
    return safe_result(env, true, value);
  };
}

SettleStep error_step(ResultForm form, ErrorValue error) {
  return [form, error = std::move(error)](napi_env env) mutable -> Settled {
    if (form == ResultForm::Plain) return std::unexpected(std::move(error));
    napi_value js_error = error_to_js(env, std::move(error));
    if (js_error == nullptr) return std::unexpected(own_error("Failed to create the error"));
    return safe_result(env, false, js_error);
  };
}

// An evaluation's failure JSON reaches JavaScript as its compact text, with no cause chain.
SettleStep evaluation_step(ResultForm form, engine::EvaluationResponse outcome,
                           types::TraceMode mode) {
  if (!outcome) {
    std::string text;
    types::write_json_text(outcome.error(), text);
    return error_step(form, own_error(text));
  }
  // Written here on the worker, which also frees the response; a result that has no
  // JavaScript form rejects in both forms.
  return value_step(form, [text = write_response_text(std::move(*outcome), mode)](
                              napi_env env) -> Settled {
    if (!text) return std::unexpected(own_error(text.error()));
    return parse_result_text(env, *text);
  });
}

// The context's text becomes a Variable on the worker, before anything is loaded: a number the
// exact decimal type cannot hold fails the call without asking anyone. Then `evaluate` runs. A
// job whose stop is requested, before it starts or while it runs, ends as a cancelled task.
template <class Evaluate>
asio::awaitable<void> evaluation_job(ContextText context, engine::EvaluationOptions options,
                                     ResultForm form, Settler settler, Evaluate evaluate) {
  const auto cancelled = [&] {
    settler.settle(error_step(form, fixed_error(hook_timed_out_text)));
  };
  if (options.stop.stop_requested()) {
    cancelled();
    co_return;
  }
  auto variable = context_variable(context);
  if (!variable) {
    settler.settle(error_step(form, own_error(variable.error())));
    co_return;
  }
  engine::EvaluationResponse outcome = co_await evaluate(std::move(*variable), options);
  if (options.stop.stop_requested()) {
    cancelled();
    co_return;
  }
  settler.settle(evaluation_step(form, std::move(outcome), options.trace));
}

// "Failed to find decision with key = k", caused by the loader error and its own causes.
ErrorValue lookup_error(std::string_view key, const engine::LoaderError& error) {
  std::vector<std::string> causes{error.display()};
  for (const engine::BoxedError* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    causes.push_back(cause->display());
  }
  return own_error("Failed to find decision with key = " + std::string(key), causes);
}

asio::awaitable<void> get_decision_job(std::shared_ptr<const engine::DecisionEngine> engine,
                                       std::string key, ResultForm form, Settler settler) {
  engine::LoadResult loaded = co_await engine->loader()->load(key);
  if (!loaded) {
    settler.settle(error_step(form, lookup_error(key, loaded.error())));
    co_return;
  }
  auto decision = std::make_shared<const engine::Decision>(
      engine::create_decision(*engine, std::move(*loaded)));
  settler.settle(value_step(form, [decision = std::move(decision)](napi_env env) {
    return new_decision_object(env, decision, DecisionMemory::OwnDocument);
  }));
}

}  // namespace

// Runs the evaluation on the pinned worker pool.
template <class Evaluate>
std::expected<napi_value, ErrorValue> launch_evaluation(
    napi_env env, ContextText context, const std::optional<QelEvaluateOptions>& options,
    ResultForm form, std::stop_token stop, Evaluate evaluate) {
  QEL_ASSIGN_OR_RETURN(PendingPromise made, make_pending_promise(env));
  engine::EvaluationOptions completed = complete_options(options);
  completed.stop = std::move(stop);
  async::pinned_worker_pool().spawn(
      [context = std::move(context), options = std::move(completed), form,
       settler = std::move(made.settler), evaluate = std::move(evaluate)]() mutable {
        return evaluation_job(std::move(context), std::move(options), form, std::move(settler),
                              std::move(evaluate));
      });
  return made.promise;
}

std::expected<napi_value, ErrorValue> launch_engine_evaluation(
    napi_env env, std::shared_ptr<const engine::DecisionEngine> engine, std::string key,
    ContextText context, std::optional<QelEvaluateOptions> options, ResultForm form,
    std::stop_token stop) {
  return launch_evaluation(
      env, std::move(context), options, form, std::move(stop),
      [engine = std::move(engine), key = std::move(key)](
          types::Variable variable, engine::EvaluationOptions evaluation) mutable {
        return engine::evaluate_by_key_response(*engine, std::move(key), std::move(variable),
                                                evaluation);
      });
}

std::expected<napi_value, ErrorValue> launch_decision_evaluation(
    napi_env env, std::shared_ptr<const engine::Decision> decision, ContextText context,
    std::optional<QelEvaluateOptions> options, ResultForm form, std::stop_token stop) {
  return launch_evaluation(
      env, std::move(context), options, form, std::move(stop),
      [decision = std::move(decision)](types::Variable variable,
                                       engine::EvaluationOptions evaluation) {
        return engine::evaluate_decision_response(*decision, std::move(variable), evaluation);
      });
}

std::expected<napi_value, ErrorValue> launch_get_decision(
    napi_env env, std::shared_ptr<const engine::DecisionEngine> engine, std::string key,
    ResultForm form) {
  ModuleInstance* instance = module_instance(env);
  Runtime* runtime = instance != nullptr ? instance->runtime() : nullptr;
  if (runtime == nullptr) return std::unexpected(own_error("The module's runtime is not running"));
  QEL_ASSIGN_OR_RETURN(PendingPromise made, make_pending_promise(env));
  asio::co_spawn(runtime->executor(),
                 get_decision_job(std::move(engine), std::move(key), form,
                                  std::move(made.settler)),
                 asio::detached);
  return made.promise;
}

}  // namespace qel::bindings
