#pragma once

// Work that native functions start inside a function runtime and that finishes later: the
// console's sleep timers and the nested evaluations of `__evaluate`. A timer runs on the evaluation's executor, but the promise it settles
// is only resolved while a step of the same runtime drives the context (apply_finished), so no
// JavaScript ever runs outside a step. Whatever is unfinished when the runtime goes is dropped.

#include <quickjs.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/nodes/function/quickjs/js_value.h"
#include "core/types/json/json_value.h"

namespace qel::engine {

class SpawnedTasks {
 public:
  explicit SpawnedTasks(asio::any_io_executor executor);
  SpawnedTasks(const SpawnedTasks&) = delete;
  SpawnedTasks& operator=(const SpawnedTasks&) = delete;
  ~SpawnedTasks();

  // After the duration, calls `resolve` (a function of the context) with undefined.
  void sleep(std::chrono::nanoseconds duration, quickjs::JsValue resolve);

  // What a nested evaluation yields: the result object's JSON, or the text of its rejection.
  using EvaluationOutcome = std::expected<types::JsonValue, std::string>;
  // Runs the evaluation on the executor; when it ends, resolves with the result object made
  // from its JSON, or rejects with an Error of its text.
  void evaluate(asio::awaitable<EvaluationOutcome> evaluation, quickjs::JsValue resolve,
                quickjs::JsValue reject);

  // Settles the promise of every timer that has fired and every evaluation that has ended;
  // answers whether any did.
  bool apply_finished(JSContext* context);
  bool has_unfinished() const noexcept { return !sleeps_.empty() || !evaluations_.empty(); }
  // Suspends until a timer fires (at once when one has fired already) or the deadline passes.
  asio::awaitable<void> wait_for_progress(std::chrono::steady_clock::time_point deadline);

 private:
  struct Waker;
  struct Sleep {
    std::unique_ptr<asio::steady_timer> timer;
    quickjs::JsValue resolve;
    std::shared_ptr<bool> fired;
  };

  struct Evaluation {
    std::shared_ptr<std::optional<EvaluationOutcome>> outcome;
    quickjs::JsValue resolve;
    quickjs::JsValue reject;
  };

  bool has_finished() const noexcept;
  bool apply_finished_sleeps(JSContext* context);

  asio::any_io_executor executor_;
  std::vector<Evaluation> evaluations_;
  std::shared_ptr<Waker> waker_;
  std::vector<Sleep> sleeps_;
};

}  // namespace qel::engine
