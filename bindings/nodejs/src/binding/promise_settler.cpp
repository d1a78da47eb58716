#include "bindings/nodejs/src/binding/promise_settler.h"

#include <mutex>
#include <string_view>
#include <utility>

#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/binding/fixed_errors.h"

namespace qel::bindings {
namespace {

struct QueuedStep {
  SettleStep step;
};

}  // namespace

// The road from a settler back to its promise. The JavaScript side keeps it alive until Node-API
// finalizes the thread-safe function; the settler holds it until it has sent its step.
class SettleQueue {
 public:
  static std::expected<std::shared_ptr<SettleQueue>, ErrorValue> open(napi_env env,
                                                                      napi_deferred deferred);

  // From any thread; only the first step counts, and none after the environment began tearing
  // down.
  void send(SettleStep step) {
    auto queued = std::make_unique<QueuedStep>(std::move(step));
    const std::scoped_lock lock(mutex_);
    if (!open_) return;
    open_ = false;
    // Blocking never waits: the queue has no limit.
    const napi_status status = napi_call_threadsafe_function(tsfn_, queued.get(), napi_tsfn_blocking);
    if (status == napi_ok) queued.release();  // the settling call frees it
    // On napi_closing the environment has already counted this thread out; after any other
    // refusal the function is still let go, so that it cannot keep Node.js running.
    if (status != napi_closing) napi_release_threadsafe_function(tsfn_, napi_tsfn_release);
  }

 private:
  explicit SettleQueue(napi_deferred deferred) noexcept : deferred_(deferred) {}

  static void settle(napi_env env, napi_value /*callback*/, void* context, void* data) {
    std::unique_ptr<QueuedStep> queued(static_cast<QueuedStep*>(data));
    if (env == nullptr) return;  // the queue is being emptied at teardown
    static_cast<SettleQueue*>(context)->settle_on_js_thread(env, std::move(queued->step));
  }

  void settle_on_js_thread(napi_env env, SettleStep step) noexcept {
    try {
      auto value = step(env);
      if (value) {
        if (napi_resolve_deferred(env, deferred_, *value) != napi_ok) {
          // The deferred is spent either way; a pending exception (the engine is terminating)
          // is left to Node.js.
        }
        return;
      }
      if (napi_value error = error_to_js(env, std::move(value.error()))) {
        napi_reject_deferred(env, deferred_, error);
      }
    } catch (...) {
      // Out of memory while converting: the promise must still settle.
      reject_out_of_memory(env, deferred_);
    }
  }

  // Registered after the thread-safe function was made, so that at teardown it runs before
  // Node-API's own clean-up of that function.
  static void close_at_teardown(void* data) {
    auto* queue = static_cast<SettleQueue*>(data);
    queue->teardown_hook_pending_ = false;
    const std::scoped_lock lock(queue->mutex_);
    queue->open_ = false;
  }

  static void finalize(napi_env env, void* data, void* /*hint*/) {
    auto* queue = static_cast<SettleQueue*>(data);
    if (queue->teardown_hook_pending_) {
      napi_remove_env_cleanup_hook(env, close_at_teardown, queue);
      queue->teardown_hook_pending_ = false;
    }
    queue->js_side_.reset();  // may destroy the queue
  }

  napi_deferred deferred_;
  napi_threadsafe_function tsfn_ = nullptr;
  std::mutex mutex_;
  bool open_ = true;                    // guarded by mutex_
  bool teardown_hook_pending_ = false;  // JavaScript thread only
  std::shared_ptr<SettleQueue> js_side_;
};

std::expected<std::shared_ptr<SettleQueue>, ErrorValue> SettleQueue::open(napi_env env,
                                                                         napi_deferred deferred) {
  std::shared_ptr<SettleQueue> queue(new SettleQueue(deferred));
  napi_value resource_name = nullptr;
  constexpr std::string_view name = "qel:evaluation";
  if (auto made = check(napi_create_string_utf8(env, name.data(), name.size(), &resource_name),
                        "Failed to create the promise's resource name");
      !made) {
    return std::unexpected(std::move(made.error()));
  }
  if (auto made = check(napi_create_threadsafe_function(env, nullptr, nullptr, resource_name, 0, 1,
                                                        queue.get(), finalize, queue.get(), settle,
                                                        &queue->tsfn_),
                        "Failed to create the promise's thread-safe function");
      !made) {
    return std::unexpected(std::move(made.error()));
  }
  queue->js_side_ = queue;
  if (napi_add_env_cleanup_hook(env, close_at_teardown, queue.get()) == napi_ok) {
    queue->teardown_hook_pending_ = true;
  }
  return queue;
}

std::expected<PromiseSettler::Made, ErrorValue> PromiseSettler::create(napi_env env) {
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  if (auto made = check(napi_create_promise(env, &deferred, &promise), "Failed to create a promise");
      !made) {
    return std::unexpected(std::move(made.error()));
  }
  auto queue = SettleQueue::open(env, deferred);
  if (!queue) {
    // The deferred must still be concluded, or it leaks. The promise is never returned, so it
    // resolves: a rejection would surface as an unhandled one.
    napi_value nothing = nullptr;
    if (napi_get_undefined(env, &nothing) == napi_ok) napi_resolve_deferred(env, deferred, nothing);
    return std::unexpected(std::move(queue.error()));
  }
  return Made{promise, PromiseSettler(std::move(*queue))};
}

PromiseSettler& PromiseSettler::operator=(PromiseSettler&& other) noexcept {
  if (this != &other) {
    PromiseSettler dropped(std::move(*this));
    queue_ = std::move(other.queue_);
  }
  return *this;
}

PromiseSettler::~PromiseSettler() {
  if (queue_) {
    queue_->send([](napi_env) -> std::expected<napi_value, ErrorValue> {
      return std::unexpected(fixed_error(hook_timed_out_text));
    });
  }
}

void PromiseSettler::settle(SettleStep step) {
  if (queue_) std::exchange(queue_, nullptr)->send(std::move(step));
}

}  // namespace qel::bindings
