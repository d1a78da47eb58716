#pragma once

// Work that native functions start inside a function runtime and that finishes later: the
// console's sleep timers. A timer runs on the evaluation's executor, but the promise it settles
// is only resolved while a step of the same runtime drives the context (apply_finished), so no
// JavaScript ever runs outside a step. Whatever is unfinished when the runtime goes is dropped.

#include <quickjs.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <memory>
#include <vector>

#include "core/engine/nodes/function/quickjs/js_value.h"

namespace qel::engine {

class SpawnedTasks {
 public:
  explicit SpawnedTasks(asio::any_io_executor executor);
  SpawnedTasks(const SpawnedTasks&) = delete;
  SpawnedTasks& operator=(const SpawnedTasks&) = delete;
  ~SpawnedTasks();

  // After the duration, calls `resolve` (a function of the context) with undefined.
  void sleep(std::chrono::nanoseconds duration, quickjs::JsValue resolve);

  // Calls the resolve function of every timer that has fired; answers whether any did.
  bool apply_finished(JSContext* context);
  bool has_unfinished() const noexcept { return !sleeps_.empty(); }
  // Suspends until a timer fires (at once when one has fired already) or the deadline passes.
  asio::awaitable<void> wait_for_progress(std::chrono::steady_clock::time_point deadline);

 private:
  struct Waker;
  struct Sleep {
    std::unique_ptr<asio::steady_timer> timer;
    quickjs::JsValue resolve;
    std::shared_ptr<bool> fired;
  };

  asio::any_io_executor executor_;
  std::shared_ptr<Waker> waker_;
  std::vector<Sleep> sleeps_;
};

}  // namespace qel::engine
