#include "bindings/nodejs/src/binding/settle_hub.h"

#include <string_view>
#include <utility>

#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/handle_scope.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "core/types/support/expected.h"

namespace qel::bindings {

void settle_deferred(napi_env env, napi_deferred deferred, SettleStep& step) noexcept {
  try {
    auto value = step(env);
    if (value) {
      // A failed resolve has already consumed the deferred (the engine is terminating), so
      // there is nothing left to reject.
      napi_resolve_deferred(env, deferred, *value);
      return;
    }
    if (napi_value error = error_to_js(env, std::move(value.error()))) {
      napi_reject_deferred(env, deferred, error);
    }
  } catch (...) {
    // Out of memory while converting: the promise must still settle.
    reject_out_of_memory(env, deferred);
  }
}

namespace {

SettleStep hook_timed_out_step() {
  return [](napi_env) -> std::expected<napi_value, ErrorValue> {
    return std::unexpected(fixed_error(hook_timed_out_text));
  };
}

}  // namespace

SettleHub::SettleHub() = default;
SettleHub::~SettleHub() = default;

std::expected<std::shared_ptr<SettleHub>, ErrorValue> SettleHub::open(napi_env env) {
  std::shared_ptr<SettleHub> hub(new SettleHub());
  napi_value resource_name = nullptr;
  constexpr std::string_view name = "qel:promise";
  QEL_TRY(check(napi_create_string_utf8(env, name.data(), name.size(), &resource_name),
                "Failed to create the promise's resource name"));
  QEL_TRY(check(napi_create_threadsafe_function(env, nullptr, nullptr, resource_name, 0, 1,
                                                hub.get(), finalize, hub.get(), drain, &hub->tsfn_),
                "Failed to create the promise's thread-safe function"));
  hub->js_side_ = hub;
  // Only promises waiting for their step keep the event loop alive.
  napi_unref_threadsafe_function(env, hub->tsfn_);
  if (napi_add_env_cleanup_hook(env, close_at_teardown, hub.get()) == napi_ok) {
    hub->teardown_hook_pending_ = true;
  }
  return hub;
}

void SettleHub::expect_one(napi_env env) {
  if (waiting_++ == 0) napi_ref_threadsafe_function(env, tsfn_);
}

void SettleHub::send(napi_deferred deferred, SettleStep step) {
  Settlement settlement{deferred, std::move(step)};
  const std::scoped_lock lock(mutex_);
  if (!open_) return;  // the step goes unrun, on this thread
  queue_.push_back(std::move(settlement));
  // The call that finds the queue empty wakes the JavaScript thread, which takes all that have
  // come by then. Blocking never waits: the queue has no limit.
  if (queue_.size() == 1) napi_call_threadsafe_function(tsfn_, nullptr, napi_tsfn_blocking);
}

void SettleHub::drain(napi_env env, napi_value /*callback*/, void* context, void* /*data*/) {
  if (env == nullptr) return;  // the queue is being emptied at teardown
  auto* hub = static_cast<SettleHub*>(context);
  {
    // The two vectors trade places, so that once warm no batch allocates.
    const std::scoped_lock lock(hub->mutex_);
    hub->draining_.swap(hub->queue_);
  }
  for (Settlement& settlement : hub->draining_) {
    const HandleScope scope(env);
    settle_deferred(env, settlement.deferred, settlement.step);
    settlement.step = nullptr;  // what the step held goes now, not with the whole batch
  }
  const std::size_t settled = hub->draining_.size();
  hub->draining_.clear();
  hub->waiting_ -= settled;
  if (hub->waiting_ == 0 && settled > 0) napi_unref_threadsafe_function(env, hub->tsfn_);
}

void SettleHub::settle_here(napi_env env, napi_deferred deferred, SettleStep step) {
  settle_deferred(env, deferred, step);
  if (--waiting_ == 0) napi_unref_threadsafe_function(env, tsfn_);
}

// Registered after the thread-safe function was made, so that at teardown it runs before
// Node-API's own clean-up of that function.
void SettleHub::close_at_teardown(void* data) {
  auto* hub = static_cast<SettleHub*>(data);
  hub->teardown_hook_pending_ = false;
  std::vector<Settlement> dropped;
  {
    const std::scoped_lock lock(hub->mutex_);
    hub->open_ = false;
    dropped.swap(hub->queue_);
  }
}

// Node-API finalizes the function only when the environment is torn down (the hub never lets it
// go before), after which no script runs to ask the instance for its hub again.
void SettleHub::finalize(napi_env env, void* data, void* /*hint*/) {
  auto* hub = static_cast<SettleHub*>(data);
  if (hub->teardown_hook_pending_) {
    napi_remove_env_cleanup_hook(env, close_at_teardown, hub);
    hub->teardown_hook_pending_ = false;
  }
  std::vector<Settlement> dropped;
  {
    const std::scoped_lock lock(hub->mutex_);
    hub->open_ = false;
    dropped.swap(hub->queue_);
  }
  hub->js_side_.reset();  // may destroy the hub
}

Settler& Settler::operator=(Settler&& other) noexcept {
  if (this != &other) {
    Settler dropped(std::move(*this));
    hub_ = std::move(other.hub_);
    deferred_ = other.deferred_;
  }
  return *this;
}

Settler::~Settler() {
  if (hub_) hub_->send(deferred_, hook_timed_out_step());
}

void Settler::settle(SettleStep step) {
  if (hub_) std::exchange(hub_, nullptr)->send(deferred_, std::move(step));
}

void Settler::settle_here(napi_env env, SettleStep step) {
  if (hub_) std::exchange(hub_, nullptr)->settle_here(env, deferred_, std::move(step));
}

namespace {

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

}  // namespace

std::expected<napi_value, ErrorValue> settled_promise(napi_env env, SettleStep step) {
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  QEL_TRY(check(napi_create_promise(env, &deferred, &promise), "Failed to create a promise"));
  settle_deferred(env, deferred, step);
  return promise;
}

std::expected<PendingPromise, ErrorValue> make_pending_promise(napi_env env) {
  QEL_ASSIGN_OR_RETURN(SettleHub * hub, environment_settle_hub(env));
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  QEL_TRY(check(napi_create_promise(env, &deferred, &promise), "Failed to create a promise"));
  hub->expect_one(env);
  return PendingPromise{promise, Settler(hub->shared_from_this(), deferred)};
}

}  // namespace qel::bindings
