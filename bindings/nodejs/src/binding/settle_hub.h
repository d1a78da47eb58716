#pragma once

// How every promise of the module is settled from the thread that did its work.
//
//   auto pending = make_pending_promise(env);      // on the JavaScript thread
//   hand_over(std::move(pending->settler));        // later, any thread: settler.settle(step)
//   return pending->promise;
//
// The step runs on the JavaScript thread and makes what the promise resolves with (a value
// converted from JSON, a QelDecision, a safe-result object) or the error it rejects with.
//
// Each environment has one SettleHub: one thread-safe function for all its promises, referenced
// (keeping the event loop alive) only while some promise waits. Steps queue up in the hub; the
// one that finds the queue empty wakes the JavaScript thread, which runs every step queued by
// then in one go, so that many promises finishing together cost one wake, and no promise costs
// a thread-safe function of its own.
//
// Whatever happens, a promise is settled once: a Settler destroyed without settling (its work
// failed or was dropped) rejects with "Hook timed out". An environment that is torn down while
// work still runs stops the steps at the door: they are dropped unrun, and nothing touches the
// environment's thread-safe function after that.

#include <node_api.h>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// Runs on the JavaScript thread: the value resolves the promise, an error rejects it. What it
// captures crosses threads, so it holds only thread-safe data (JSON values, texts, shared
// pointers with atomic counts), and it may be destroyed unrun on any thread.
using SettleStep = std::move_only_function<std::expected<napi_value, ErrorValue>(napi_env)>;

class SettleHub : public std::enable_shared_from_this<SettleHub> {
 public:
  SettleHub(const SettleHub&) = delete;
  SettleHub& operator=(const SettleHub&) = delete;
  ~SettleHub();

  // The JavaScript side keeps the hub until Node-API finalizes its thread-safe function.
  static std::expected<std::shared_ptr<SettleHub>, ErrorValue> open(napi_env env);

  // JavaScript thread: one more promise waits for its step through this hub.
  void expect_one(napi_env env);
  // Any thread: the step of one waiting promise. Dropped once the environment is going.
  void send(napi_deferred deferred, SettleStep step);
  // JavaScript thread: runs the step of one waiting promise now, as a batch would.
  void settle_here(napi_env env, napi_deferred deferred, SettleStep step);
  // JavaScript thread: how many promises wait for their step.
  std::size_t waiting() const noexcept { return waiting_; }

 private:
  struct Settlement {
    napi_deferred deferred;
    SettleStep step;
  };

  SettleHub();

  static void drain(napi_env env, napi_value callback, void* context, void* data);
  static void close_at_teardown(void* data);
  static void finalize(napi_env env, void* data, void* hint);

  napi_threadsafe_function tsfn_ = nullptr;
  std::mutex mutex_;
  bool open_ = true;                    // guarded by mutex_
  std::vector<Settlement> queue_;       // guarded by mutex_
  std::vector<Settlement> draining_;    // JavaScript thread only: the batch being settled
  std::size_t waiting_ = 0;             // JavaScript thread only
  bool teardown_hook_pending_ = false;  // JavaScript thread only
  std::shared_ptr<SettleHub> js_side_;
};

// The work's hold on one promise: whatever way the work ends, the promise is settled, with
// "Hook timed out" when it ends without a step. Moves between threads.
class Settler {
 public:
  Settler(std::shared_ptr<SettleHub> hub, napi_deferred deferred) noexcept
      : hub_(std::move(hub)), deferred_(deferred) {}
  Settler(Settler&&) noexcept = default;
  Settler& operator=(Settler&& other) noexcept;
  Settler(const Settler&) = delete;
  Settler& operator=(const Settler&) = delete;
  ~Settler();

  // From any thread; only the first step counts.
  void settle(SettleStep step);
  // On the JavaScript thread of the promise: settles it before returning.
  void settle_here(napi_env env, SettleStep step);

 private:
  std::shared_ptr<SettleHub> hub_;
  napi_deferred deferred_;
};

struct PendingPromise {
  napi_value promise;
  Settler settler;
};

// JavaScript thread: resolves the deferred with what the step makes, or rejects it with the
// step's error (or with an out-of-memory error when making either fails).
void settle_deferred(napi_env env, napi_deferred deferred, SettleStep& step) noexcept;

// JavaScript thread: a promise settled already by the step, for work done on this thread.
std::expected<napi_value, ErrorValue> settled_promise(napi_env env, SettleStep step);

// JavaScript thread: a new promise of the environment, waiting for its Settler. Fails when
// Node-API refuses the promise or the environment's hub, or the environment is being torn down.
std::expected<PendingPromise, ErrorValue> make_pending_promise(napi_env env);

}  // namespace qel::bindings
