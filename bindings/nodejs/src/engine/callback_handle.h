#pragma once

// CallbackHandle: one of the caller's callbacks (loader, customHandler), callable from any
// thread. It wraps a Node-API thread-safe function whose call step runs on the JavaScript
// thread; the bridges queue their calls through it from the worker threads of evaluations.
//
// The handle goes from live to aborted once, never back: when the engine is disposed (the
// function is released in abort mode) or when Node.js finalizes the function (environment
// teardown). The flag sits under a reader-writer lock: a bridge queues under the shared lock,
// so the function it calls cannot be finalized under it; dispose and the finalizer take the lock
// exclusively. No lock is held while anyone waits for JavaScript.
//
// The function does not keep the event loop alive: a program that makes an engine and never
// disposes it still exits when its work is done. A call is only ever queued by an evaluation,
// and an evaluation's own promise keeps the loop alive until it settles. Calls still queued when
// the environment is torn down are handed to the call step with no environment: the step frees
// them, and whoever waits for the answer sees its channel closed.

#include <node_api.h>

#include <atomic>
#include <expected>
#include <memory>
#include <shared_mutex>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

class CallbackHandle {
 public:
  // On the JavaScript thread. A value that is not a function is refused with the status Node-API
  // gives and an empty message.
  static std::expected<std::shared_ptr<CallbackHandle>, ErrorValue> create(
      napi_env env, napi_value function, napi_threadsafe_function_call_js call_step);

  CallbackHandle(const CallbackHandle&) = delete;
  CallbackHandle& operator=(const CallbackHandle&) = delete;
  // Lets the function go (normal mode) unless it was aborted; from any thread.
  ~CallbackHandle();

  // From any thread: queues the payload for the call step, which takes it over. False (and the
  // payload stays with the caller) when the handle is aborted or Node-API refuses the call.
  template <class Payload>
  bool queue(std::unique_ptr<Payload>& payload) {
    if (!queue_raw(payload.get())) return false;
    payload.release();  // the call step frees it
    return true;
  }

  bool aborted() const;

  // dispose: on the JavaScript thread; a second call does nothing.
  void abort();

 private:
  CallbackHandle() = default;

  bool queue_raw(void* payload);
  static void mark_aborted(napi_env env, void* finalize_data, void* hint);

  std::atomic<napi_threadsafe_function> raw_{nullptr};  // written once, before sharing
  mutable std::shared_mutex mutex_;
  bool aborted_ = false;  // guarded by mutex_
};

}  // namespace qel::bindings
