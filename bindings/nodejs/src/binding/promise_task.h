#pragma once

// Promises settled by work on the runtime. The JavaScript thread creates the promise, then
// posts a task to the runtime; the task runs the body and hands the outcome to its environment's
// SettleHub, where it becomes the promise's value or rejection.
//
// Each environment has one SettleHub: one thread-safe function for all its promises, referenced
// (keeping the event loop alive) only while some promise waits. Outcomes queue up in the hub; the
// first one into an empty queue wakes the JavaScript thread, which settles every outcome queued
// by then in one go, so that many promises finishing together cost one wake.
//
// Whatever happens to the task, the promise is settled once: a body that ends without an
// outcome (it threw, or the runtime dropped it) rejects with "Hook timed out". An environment
// that is torn down while its tasks still run stops their outcomes at the door: they are
// dropped, and no task touches the environment's thread-safe function after that.
//
// Other asynchronous surfaces of the module use the same road: make_pending_promise gives the
// promise and the Settler that settles it from any thread, to be carried by their own tasks.

#include <node_api.h>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bindings/nodejs/src/binding/error_value.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

// What a body produces: the value to resolve with (as JSON), or the error to reject with. The
// error carries no JavaScript reference: it is made off the JavaScript thread.
using TaskOutcome = std::expected<types::JsonValue, ErrorValue>;

class SettleHub : public std::enable_shared_from_this<SettleHub> {
 public:
  SettleHub(const SettleHub&) = delete;
  SettleHub& operator=(const SettleHub&) = delete;
  ~SettleHub();

  // The JavaScript side keeps the hub until Node-API finalizes its thread-safe function.
  static std::expected<std::shared_ptr<SettleHub>, ErrorValue> open(napi_env env);

  // JavaScript thread: one more promise waits for an outcome through this hub.
  void expect_one(napi_env env);
  // Any thread: the outcome of one waiting promise. Dropped once the environment is going.
  void send(napi_deferred deferred, TaskOutcome outcome);

 private:
  struct Settlement;

  SettleHub();

  static void drain(napi_env env, napi_value callback, void* context, void* data);
  static void close_at_teardown(void* data);
  static void finalize(napi_env env, void* data, void* hint);

  napi_threadsafe_function tsfn_ = nullptr;
  std::mutex mutex_;
  bool open_ = true;                  // guarded by mutex_
  std::vector<Settlement> queue_;     // guarded by mutex_
  std::size_t waiting_ = 0;           // JavaScript thread only
  bool teardown_hook_pending_ = false;  // JavaScript thread only
  std::shared_ptr<SettleHub> js_side_;
};

// The environment's hub, opened on first use. Fails when Node-API refuses its thread-safe
// function or the environment has no runtime (it is being torn down).
std::expected<SettleHub*, ErrorValue> environment_settle_hub(napi_env env);

// The task side's hold on one promise: whatever way the task ends, the promise is settled, with
// "Hook timed out" when it ends without sending an outcome. Moves between threads.
class Settler {
 public:
  Settler(std::shared_ptr<SettleHub> hub, napi_deferred deferred) noexcept
      : hub_(std::move(hub)), deferred_(deferred) {}
  Settler(Settler&&) noexcept = default;
  Settler& operator=(Settler&&) noexcept = default;
  Settler(const Settler&) = delete;
  Settler& operator=(const Settler&) = delete;
  ~Settler();

  // Only the first outcome counts.
  void send(TaskOutcome outcome);

 private:
  std::shared_ptr<SettleHub> hub_;
  napi_deferred deferred_;
};

struct PendingPromise {
  napi_value promise;
  Settler settler;
};

// JavaScript thread: a new promise of the environment, waiting for its Settler.
std::expected<PendingPromise, ErrorValue> make_pending_promise(napi_env env);

// Runs on a runtime thread. No outcome means the body ended abnormally.
using PromiseBody = std::move_only_function<std::optional<TaskOutcome>()>;

// Returns the promise. Fails (and nothing is spawned) only when Node-API refuses the promise or
// the environment's hub, or the environment has no runtime.
std::expected<napi_value, ErrorValue> spawn_promise_task(napi_env env, PromiseBody body);

}  // namespace qel::bindings
