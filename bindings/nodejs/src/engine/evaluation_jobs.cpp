#include "bindings/nodejs/src/engine/evaluation_jobs.h"

#include <asio/co_spawn.hpp>
#include <chrono>
#include <asio/detached.hpp>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/inline_runs.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/result_text.h"
#include "bindings/nodejs/src/binding/settle_hub.h"
#include "bindings/nodejs/src/decision/decision_class.h"
#include "bindings/nodejs/src/engine/inline_evaluation.h"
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

// Evaluates on this thread (inline_evaluation.h), counting its time among the thread's runs,
// and gives the step that settles the promise as a worker's outcome would.
SettleStep evaluate_here(napi_env env, InlineRuns& runs, const engine::Decision& decision,
                         types::Variable variable, const engine::EvaluationOptions& options,
                         ResultForm form) {
  InlineOutcome run = evaluate_inline(
      *decision.plan(), engine::evaluate_decision_response(decision, std::move(variable), options));
  runs.note_run(env, run.took);
  if (!run.outcome) return error_step(form, fixed_error(hook_timed_out_text));
  return evaluation_step(form, std::move(*run.outcome), options.trace);
}

// The whole job on this thread, in the order the worker's takes (the context first), its
// promise settled before it is returned.
std::expected<napi_value, ErrorValue> evaluate_decision_here(
    napi_env env, InlineRuns& runs, const std::shared_ptr<const engine::Decision>& decision,
    const ContextText& context, const std::optional<QelEvaluateOptions>& options,
    ResultForm form) {
  auto variable = context_variable(context);
  if (!variable) return settled_promise(env, error_step(form, own_error(variable.error())));
  return settled_promise(env, evaluate_here(env, runs, *decision, std::move(*variable),
                                            complete_options(options), form));
}

}  // namespace

// Runs the evaluation on the pinned worker pool.
template <class Evaluate>
void spawn_evaluation(ContextText context, engine::EvaluationOptions options, ResultForm form,
                      Settler settler, Evaluate evaluate) {
  async::pinned_worker_pool().spawn(
      [context = std::move(context), options = std::move(options), form,
       settler = std::move(settler), evaluate = std::move(evaluate)]() mutable {
        return evaluation_job(std::move(context), std::move(options), form, std::move(settler),
                              std::move(evaluate));
      });
}

template <class Evaluate>
std::expected<napi_value, ErrorValue> launch_evaluation(
    napi_env env, ContextText context, const std::optional<QelEvaluateOptions>& options,
    ResultForm form, std::stop_token stop, Evaluate evaluate) {
  QEL_ASSIGN_OR_RETURN(PendingPromise made, make_pending_promise(env));
  engine::EvaluationOptions completed = complete_options(options);
  completed.stop = std::move(stop);
  spawn_evaluation(std::move(context), std::move(completed), form, std::move(made.settler),
                   std::move(evaluate));
  return made.promise;
}

namespace {

// An evaluation by key, while its loader answers: the loader is called on the JavaScript thread
// at once, which spares a worker the round trip to that thread and back for every load. The
// context is read there first, as it always was before the load; a worker that takes over the
// evaluation reads the text again, so that the value stays on the thread that made it.
struct KeyedEvaluation {
  std::shared_ptr<const engine::DecisionEngine> engine;
  std::shared_ptr<DecisionLoader> loader;
  std::string key;
  ContextText context;
  types::Variable variable;
  engine::EvaluationOptions options;
  ResultForm form;
  Settler settler;

  // With no environment when the load was dropped: the hub settles the promise then.
  void settle(napi_env env, SettleStep step) {
    if (env != nullptr) {
      settler.settle_here(env, std::move(step));
    } else {
      settler.settle(std::move(step));
    }
  }
};

asio::awaitable<engine::EvaluationResponse> evaluate_bytes(
    std::shared_ptr<const engine::DecisionEngine> engine, std::shared_ptr<DecisionLoader> loader,
    std::string key, std::string bytes, types::Variable context,
    engine::EvaluationOptions options) {
  engine::LoadResult loaded = loader->read_bytes(key, bytes);
  if (!loaded) co_return engine::failed_load(loaded.error());
  auto evaluation = engine::evaluate_decision_response(
      engine::create_decision(*engine, std::move(*loaded)), std::move(context), options);
  co_return co_await std::move(evaluation);
}

// The load answered: the evaluation runs here when its decision cannot wait, else on a worker.
void finish_by_key(napi_env env, KeyedEvaluation job, LoadedHere loaded) {
  if (job.options.stop.stop_requested()) {
    return job.settle(env, error_step(job.form, fixed_error(hook_timed_out_text)));
  }
  if (auto* bytes = std::get_if<std::string>(&loaded)) {
    return spawn_evaluation(
        std::move(job.context), std::move(job.options), job.form, std::move(job.settler),
        [engine = std::move(job.engine), loader = std::move(job.loader), key = std::move(job.key),
         bytes = std::move(*bytes)](types::Variable variable,
                                    engine::EvaluationOptions options) mutable {
          return evaluate_bytes(std::move(engine), std::move(loader), std::move(key),
                                std::move(bytes), std::move(variable), std::move(options));
        });
  }
  engine::LoadResult& result = std::get<engine::LoadResult>(loaded);
  if (!result) {
    return job.settle(
        env, evaluation_step(job.form, engine::failed_load(result.error()), job.options.trace));
  }
  auto decision = std::make_shared<const engine::Decision>(
      engine::create_decision(*job.engine, std::move(*result)));
  // Its own promise waits in the hub already.
  InlineRuns* runs = env != nullptr ? free_inline_runs(env, 1) : nullptr;
  if (runs != nullptr && may_evaluate_inline(*decision->plan())) {
    return job.settle(env, evaluate_here(env, *runs, *decision, std::move(job.variable),
                                         job.options, job.form));
  }
  spawn_evaluation(std::move(job.context), std::move(job.options), job.form,
                   std::move(job.settler),
                   [decision = std::move(decision)](types::Variable variable,
                                                    engine::EvaluationOptions options) {
                     return engine::evaluate_decision_response(*decision, std::move(variable),
                                                               options);
                   });
}

std::expected<napi_value, ErrorValue> evaluate_by_key_here(
    napi_env env, std::shared_ptr<const engine::DecisionEngine> engine,
    const LoaderHere& loader, std::string key, ContextText context,
    const std::optional<QelEvaluateOptions>& options, ResultForm form, std::stop_token stop) {
  auto variable = context_variable(context);
  if (!variable) return settled_promise(env, error_step(form, own_error(variable.error())));
  QEL_ASSIGN_OR_RETURN(PendingPromise made, make_pending_promise(env));
  engine::EvaluationOptions completed = complete_options(options);
  completed.stop = std::move(stop);
  std::string loaded_key = key;
  auto job = std::make_unique<KeyedEvaluation>(KeyedEvaluation{
      std::move(engine), loader.loader, std::move(key), std::move(context), std::move(*variable),
      std::move(completed), form, std::move(made.settler)});
  loader.loader->load_here(env, loader.function, std::move(loaded_key),
                           [job = std::move(job)](napi_env answered, LoadedHere loaded) mutable {
                             finish_by_key(answered, std::move(*job), std::move(loaded));
                           });
  return made.promise;
}

}  // namespace

std::expected<napi_value, ErrorValue> launch_engine_evaluation(
    napi_env env, std::shared_ptr<const engine::DecisionEngine> engine, const LoaderHere& loader,
    std::string key, ContextText context, std::optional<QelEvaluateOptions> options,
    ResultForm form, std::stop_token stop) {
  // Every engine of the module has its loader, answering "Loader is undefined" without one.
  if (!loader.loader) return std::unexpected(own_error("The engine has no loader"));
  return evaluate_by_key_here(env, std::move(engine), loader, std::move(key), std::move(context),
                              options, form, std::move(stop));
}

std::expected<napi_value, ErrorValue> launch_decision_evaluation(
    napi_env env, std::shared_ptr<const engine::Decision> decision, ContextText context,
    std::optional<QelEvaluateOptions> options, ResultForm form, std::stop_token stop) {
  if (InlineRuns* runs = free_inline_runs(env); runs != nullptr &&
                                                may_evaluate_inline(*decision->plan())) {
    return evaluate_decision_here(env, *runs, decision, context, options, form);
  }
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
