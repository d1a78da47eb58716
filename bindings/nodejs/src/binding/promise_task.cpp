#include "bindings/nodejs/src/binding/promise_task.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/handle_scope.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

// Settles one promise on the JavaScript thread with the outcome of its body.
void settle_promise(napi_env env, napi_deferred deferred, TaskOutcome outcome) {
  try {
    if (outcome) {
      auto value = json_to_js(env, *outcome);
      if (value) {
        // A failed resolve has already consumed the deferred (the engine is terminating), so
        // there is nothing left to reject.
        napi_resolve_deferred(env, deferred, *value);
        return;
      }
      outcome = std::unexpected(std::move(value.error()));
    }
    if (napi_value error = error_to_js(env, std::move(outcome.error()))) {
      napi_reject_deferred(env, deferred, error);
    }
  } catch (...) {
    // Out of memory while converting: the promise must still settle.
    reject_out_of_memory(env, deferred);
  }
}

}  // namespace

struct SettleHub::Settlement {
  napi_deferred deferred;
  TaskOutcome outcome;
};

SettleHub::SettleHub() = default;
SettleHub::~SettleHub() = default;

std::expected<std::shared_ptr<SettleHub>, ErrorValue> SettleHub::open(napi_env env) {
  std::shared_ptr<SettleHub> hub(new SettleHub());
  napi_value resource_name = nullptr;
  constexpr std::string_view name = "qel:promise";
  if (auto made = check(napi_create_string_utf8(env, name.data(), name.size(), &resource_name),
                        "Failed to create the promise's resource name");
      !made) {
    return std::unexpected(std::move(made.error()));
  }
  if (auto made = check(
          napi_create_threadsafe_function(env, nullptr, nullptr, resource_name, 0, 1, hub.get(),
                                          finalize, hub.get(), drain, &hub->tsfn_),
          "Failed to create the promise's thread-safe function");
      !made) {
    return std::unexpected(std::move(made.error()));
  }
  hub->js_side_ = hub;
  // Only promises waiting for their outcome keep the event loop alive.
  napi_unref_threadsafe_function(env, hub->tsfn_);
  if (napi_add_env_cleanup_hook(env, close_at_teardown, hub.get()) == napi_ok) {
    hub->teardown_hook_pending_ = true;
  }
  return hub;
}

void SettleHub::expect_one(napi_env env) {
  if (waiting_++ == 0) napi_ref_threadsafe_function(env, tsfn_);
}

void SettleHub::send(napi_deferred deferred, TaskOutcome outcome) {
  Settlement settlement{deferred, std::move(outcome)};
  const std::scoped_lock lock(mutex_);
  if (!open_) return;
  queue_.push_back(std::move(settlement));
  // The call that finds the queue empty wakes the JavaScript thread, which takes all that have
  // come by then. Blocking never waits: the queue has no limit.
  if (queue_.size() == 1) napi_call_threadsafe_function(tsfn_, nullptr, napi_tsfn_blocking);
}

void SettleHub::drain(napi_env env, napi_value /*callback*/, void* context, void* /*data*/) {
  if (env == nullptr) return;  // the queue is being emptied at teardown
  auto* hub = static_cast<SettleHub*>(context);
  std::vector<Settlement> taken;
  {
    const std::scoped_lock lock(hub->mutex_);
    taken.swap(hub->queue_);
  }
  for (Settlement& settlement : taken) {
    const HandleScope scope(env);
    settle_promise(env, settlement.deferred, std::move(settlement.outcome));
  }
  hub->waiting_ -= taken.size();
  if (hub->waiting_ == 0 && !taken.empty()) napi_unref_threadsafe_function(env, hub->tsfn_);
}

// Registered after the thread-safe function was made, so that at teardown it runs before
// Node-API's own clean-up of that function.
void SettleHub::close_at_teardown(void* data) {
  auto* hub = static_cast<SettleHub*>(data);
  hub->teardown_hook_pending_ = false;
  const std::scoped_lock lock(hub->mutex_);
  hub->open_ = false;
  hub->queue_.clear();
}

// Node-API finalizes the function only when the environment is torn down (the hub never lets it
// go before), after which no script runs to ask the instance for its hub again.
void SettleHub::finalize(napi_env env, void* data, void* /*hint*/) {
  auto* hub = static_cast<SettleHub*>(data);
  if (hub->teardown_hook_pending_) {
    napi_remove_env_cleanup_hook(env, close_at_teardown, hub);
    hub->teardown_hook_pending_ = false;
  }
  {
    const std::scoped_lock lock(hub->mutex_);
    hub->open_ = false;
  }
  hub->js_side_.reset();  // may destroy the hub
}

std::expected<SettleHub*, ErrorValue> environment_settle_hub(napi_env env) {
  ModuleInstance* instance = module_instance(env);
  if (instance == nullptr || instance->runtime() == nullptr) {
    return std::unexpected(own_error("The module's runtime is not running"));
  }
  if (SettleHub* hub = instance->settle_hub()) return hub;
  QEL_ASSIGN_OR_RETURN(std::shared_ptr<SettleHub> hub, SettleHub::open(env));
  instance->keep_settle_hub(hub.get());
  return hub.get();
}

Settler::~Settler() {
  if (hub_) hub_->send(deferred_, std::unexpected(fixed_error(hook_timed_out_text)));
}

void Settler::send(TaskOutcome outcome) {
  if (hub_) std::exchange(hub_, nullptr)->send(deferred_, std::move(outcome));
}

std::expected<PendingPromise, ErrorValue> make_pending_promise(napi_env env) {
  QEL_ASSIGN_OR_RETURN(SettleHub * hub, environment_settle_hub(env));
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  QEL_TRY(check(napi_create_promise(env, &deferred, &promise), "Failed to create a promise"));
  hub->expect_one(env);
  return PendingPromise{promise, Settler(hub->shared_from_this(), deferred)};
}

std::expected<napi_value, ErrorValue> spawn_promise_task(napi_env env, PromiseBody body) {
  QEL_ASSIGN_OR_RETURN(PendingPromise pending, make_pending_promise(env));
  Runtime* runtime = module_instance(env)->runtime();
  // Whatever way the task ends, its Settler settles the promise: dropped by a runtime that
  // stops, it reports "Hook timed out" as it goes.
  runtime->submit([body = std::move(body), settler = std::move(pending.settler)]() mutable {
    std::optional<TaskOutcome> outcome;
    try {
      outcome = body();
    } catch (...) {
      outcome.reset();
    }
    if (outcome) {
      settler.send(std::move(*outcome));
    } else {
      settler.send(std::unexpected(fixed_error(hook_timed_out_text)));
    }
  });
  return pending.promise;
}

}  // namespace qel::bindings
