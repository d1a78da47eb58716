#include "bindings/nodejs/src/binding/promise_task.h"

#include <asio/co_spawn.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <utility>

#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

struct OutcomeRecord {
  TaskOutcome outcome;
};

// The road from a task back to one promise. The JavaScript side keeps the channel alive until
// Node-API finalizes the thread-safe function; the task side holds it through a Settler.
class SettleChannel {
 public:
  static std::expected<std::shared_ptr<SettleChannel>, ErrorValue> open(napi_env env,
                                                                        napi_deferred deferred);

  // From any thread; only the first outcome counts. After the environment began tearing down,
  // the outcome is dropped.
  void send(TaskOutcome outcome) {
    auto record = std::make_unique<OutcomeRecord>(std::move(outcome));
    const std::scoped_lock lock(mutex_);
    if (!open_) return;
    open_ = false;
    // Blocking never waits: the queue has no limit.
    const napi_status status =
        napi_call_threadsafe_function(tsfn_, record.get(), napi_tsfn_blocking);
    if (status == napi_ok) record.release();  // the settler frees it
    // On napi_closing the environment is going and has already counted this thread out; after
    // any other refusal the function is still let go, so that it cannot keep Node.js running.
    if (status != napi_closing) napi_release_threadsafe_function(tsfn_, napi_tsfn_release);
  }

 private:
  explicit SettleChannel(napi_deferred deferred) noexcept : deferred_(deferred) {}

  static void settle(napi_env env, napi_value /*callback*/, void* context, void* data) {
    std::unique_ptr<OutcomeRecord> record(static_cast<OutcomeRecord*>(data));
    if (env == nullptr) return;  // the queue is being emptied at teardown
    auto* channel = static_cast<SettleChannel*>(context);
    try {
      channel->settle_on_js_thread(env, std::move(record->outcome));
    } catch (...) {
      // Out of memory while converting: the promise must still settle, with a text that needs
      // no allocation.
      napi_value code = nullptr;
      napi_value message = nullptr;
      napi_value error = nullptr;
      if (napi_create_string_utf8(env, "GenericFailure", NAPI_AUTO_LENGTH, &code) == napi_ok &&
          napi_create_string_utf8(env, "Out of memory", NAPI_AUTO_LENGTH, &message) == napi_ok &&
          napi_create_error(env, code, message, &error) == napi_ok) {
        napi_reject_deferred(env, channel->deferred_, error);
      }
    }
  }

  void settle_on_js_thread(napi_env env, TaskOutcome outcome) {
    if (outcome) {
      auto value = json_to_js(env, *outcome);
      if (value) {
        // A failed resolve has already consumed the deferred (the engine is terminating), so
        // there is nothing left to reject.
        napi_resolve_deferred(env, deferred_, *value);
        return;
      }
      outcome = std::unexpected(std::move(value.error()));
    }
    if (napi_value error = error_to_js(env, std::move(outcome.error()))) {
      napi_reject_deferred(env, deferred_, error);
    }
  }

  // Registered after the thread-safe function was made, so that at teardown it runs before
  // Node-API's own clean-up of that function.
  static void close_at_teardown(void* data) {
    auto* channel = static_cast<SettleChannel*>(data);
    channel->teardown_hook_pending_ = false;
    const std::scoped_lock lock(channel->mutex_);
    channel->open_ = false;
  }

  static void finalize(napi_env env, void* data, void* /*hint*/) {
    auto* channel = static_cast<SettleChannel*>(data);
    if (channel->teardown_hook_pending_) {
      napi_remove_env_cleanup_hook(env, close_at_teardown, channel);
      channel->teardown_hook_pending_ = false;
    }
    channel->js_side_.reset();  // may destroy the channel
  }

  napi_deferred deferred_;
  napi_threadsafe_function tsfn_ = nullptr;
  std::mutex mutex_;
  bool open_ = true;                    // guarded by mutex_
  bool teardown_hook_pending_ = false;  // JavaScript thread only
  std::shared_ptr<SettleChannel> js_side_;
};

std::expected<std::shared_ptr<SettleChannel>, ErrorValue> SettleChannel::open(
    napi_env env, napi_deferred deferred) {
  std::shared_ptr<SettleChannel> channel(new SettleChannel(deferred));
  napi_value resource_name = nullptr;
  constexpr std::string_view name = "qel:promise";
  QEL_TRY(check(napi_create_string_utf8(env, name.data(), name.size(), &resource_name),
                "Failed to create the promise's resource name"));
  QEL_TRY(check(
      napi_create_threadsafe_function(env, nullptr, nullptr, resource_name, 0, 1, channel.get(),
                                      finalize, channel.get(), settle, &channel->tsfn_),
      "Failed to create the promise's thread-safe function"));
  channel->js_side_ = channel;
  if (napi_add_env_cleanup_hook(env, close_at_teardown, channel.get()) == napi_ok) {
    channel->teardown_hook_pending_ = true;
  }
  return channel;
}

// The task side's hold on the channel: whatever way the task ends, the promise is settled.
class Settler {
 public:
  explicit Settler(std::shared_ptr<SettleChannel> channel) noexcept
      : channel_(std::move(channel)) {}
  Settler(Settler&&) noexcept = default;
  Settler& operator=(Settler&&) noexcept = default;
  Settler(const Settler&) = delete;
  Settler& operator=(const Settler&) = delete;
  ~Settler() {
    if (channel_) channel_->send(std::unexpected(fixed_error(hook_timed_out_text)));
  }

  void send(TaskOutcome outcome) {
    if (channel_) std::exchange(channel_, nullptr)->send(std::move(outcome));
  }

 private:
  std::shared_ptr<SettleChannel> channel_;
};

asio::awaitable<std::optional<TaskOutcome>> run_body(PromiseBody body) { co_return body(); }

asio::awaitable<void> run_and_settle(PromiseBody body, Settler settler) {
  const auto executor = co_await asio::this_coro::executor;
  auto [failure, outcome] = co_await asio::co_spawn(
      executor, run_body(std::move(body)), asio::experimental::as_tuple(asio::use_awaitable));
  if (failure || !outcome) {
    settler.send(std::unexpected(fixed_error(hook_timed_out_text)));
  } else {
    settler.send(std::move(*outcome));
  }
}

}  // namespace

std::expected<napi_value, ErrorValue> spawn_promise_task(napi_env env, PromiseBody body) {
  ModuleInstance* instance = module_instance(env);
  Runtime* runtime = instance != nullptr ? instance->runtime() : nullptr;
  if (runtime == nullptr) return std::unexpected(own_error("The module's runtime is not running"));
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  QEL_TRY(check(napi_create_promise(env, &deferred, &promise), "Failed to create a promise"));
  auto channel = SettleChannel::open(env, deferred);
  if (!channel) {
    // The deferred must still be concluded, or it leaks. The promise is never returned, so it
    // resolves: a rejection would surface as an unhandled one.
    napi_value nothing = nullptr;
    if (napi_get_undefined(env, &nothing) == napi_ok) napi_resolve_deferred(env, deferred, nothing);
    return std::unexpected(std::move(channel.error()));
  }
  // Completion is reported through the Settler; an exception escaping the task has already
  // settled the promise while unwinding.
  asio::co_spawn(runtime->executor(), run_and_settle(std::move(body), Settler(std::move(*channel))),
                 [](const std::exception_ptr&) {});
  return promise;
}

}  // namespace qel::bindings
