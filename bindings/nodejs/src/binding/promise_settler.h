#pragma once

// A promise settled from any thread by a step that runs on the JavaScript thread. Where the
// runtime's promise tasks settle with JSON (promise_task.h), the engine's promises settle with
// values only the JavaScript thread can make: a QelDecision, a safe-result object holding an
// Error. The step is queued on the promise's own thread-safe function and runs there.
//
//   auto made = PromiseSettler::create(env);      // on the JavaScript thread
//   hand_over(std::move(made->settler));          // a worker later calls settler.settle(step)
//   return made->promise;
//
// Whatever happens, the promise is settled once: a settler destroyed without settling (its job
// failed or was dropped) rejects with "Hook timed out". When the environment is torn down first,
// the step is dropped without running, and nothing touches the environment afterwards.

#include <node_api.h>

#include <expected>
#include <functional>
#include <memory>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// Runs on the JavaScript thread: the value resolves the promise, an error rejects it. What it
// captures crosses threads, so it holds only thread-safe data (JSON values, texts, shared
// pointers with atomic counts).
using SettleStep = std::move_only_function<std::expected<napi_value, ErrorValue>(napi_env)>;

class SettleQueue;

class PromiseSettler {
 public:
  struct Made;
  static std::expected<Made, ErrorValue> create(napi_env env);

  PromiseSettler(PromiseSettler&&) noexcept = default;
  PromiseSettler& operator=(PromiseSettler&& other) noexcept;
  PromiseSettler(const PromiseSettler&) = delete;
  PromiseSettler& operator=(const PromiseSettler&) = delete;
  ~PromiseSettler();

  // From any thread, once; later calls are ignored.
  void settle(SettleStep step);

 private:
  explicit PromiseSettler(std::shared_ptr<SettleQueue> queue) noexcept : queue_(std::move(queue)) {}

  std::shared_ptr<SettleQueue> queue_;
};

struct PromiseSettler::Made {
  napi_value promise;
  PromiseSettler settler;
};

}  // namespace qel::bindings
