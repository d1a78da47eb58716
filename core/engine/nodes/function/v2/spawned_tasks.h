#pragma once

// Work that native functions start inside a function runtime and that finishes later: the
// console's sleep timers, the nested evaluations of `__evaluate` and work that other threads
// finish and hand back through the inbox (the http module's requests). Timers and nested
// evaluations run on the evaluation's executor, but the promises they settle are only resolved
// while a step of the same runtime drives the context (apply_finished), so no JavaScript ever
// runs outside a step. Whatever is unfinished when the runtime goes is dropped.

#include <quickjs.h>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/js/js_value.h"
#include "core/types/json/json_value.h"

namespace qel::engine {

class SpawnedTasks {
  struct Waker;

 public:
  // The way back for work another thread finishes. `post` may be called from any thread: the
  // task runs on the runtime's thread in the next step that drives the context, or never once
  // the runtime has gone (it is then destroyed on whichever thread holds it last). Nothing of
  // the context may be captured by a task; it reaches the context when it runs.
  class Inbox {
   public:
    Inbox(asio::any_io_executor executor, std::weak_ptr<Waker> waker)
        : executor_(std::move(executor)), waker_(std::move(waker)) {}
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    void post(std::function<void()> task);

    // Work out on other threads that will come back through `post`, counted on the runtime's
    // thread: while any is out, a step waiting for a promise waits for it (up to the node's time
    // limit) instead of taking the promise for one nothing can settle.
    void work_started() noexcept { ++outstanding_; }
    void work_ended() noexcept { --outstanding_; }

   private:
    friend class SpawnedTasks;
    std::vector<std::function<void()>> take();
    bool has_posted();
    // Drops what is queued and refuses what comes later.
    void close();

    asio::any_io_executor executor_;
    std::weak_ptr<Waker> waker_;
    std::mutex mutex_;  // guards `posted_` and `closed_`
    std::vector<std::function<void()>> posted_;
    bool closed_ = false;
    std::size_t outstanding_ = 0;  // the runtime's thread only
  };

  explicit SpawnedTasks(asio::any_io_executor executor);
  SpawnedTasks(const SpawnedTasks&) = delete;
  SpawnedTasks& operator=(const SpawnedTasks&) = delete;
  ~SpawnedTasks();

  // After the duration, calls `resolve` (a function of the context) with undefined.
  void sleep(std::chrono::nanoseconds duration, js::JsValue resolve);

  // What a nested evaluation yields: the result object's JSON, or the text of its rejection.
  using EvaluationOutcome = std::expected<types::JsonValue, std::string>;
  // Runs the evaluation on the executor; when it ends, resolves with the result object made
  // from its JSON, or rejects with an Error of its text.
  void evaluate(asio::awaitable<EvaluationOutcome> evaluation, js::JsValue resolve,
                js::JsValue reject);

  const std::shared_ptr<Inbox>& inbox() const noexcept { return inbox_; }

  // Settles the promise of every timer that has fired and every evaluation that has ended, and
  // runs what the inbox holds; answers whether anything did.
  bool apply_finished(JSContext* context);
  bool has_unfinished() const noexcept {
    return !sleeps_.empty() || !evaluations_.empty() || inbox_->outstanding_ > 0;
  }
  // Suspends until a timer fires, an evaluation ends or a task is posted (at once when one has
  // already), or the deadline passes.
  asio::awaitable<void> wait_for_progress(std::chrono::steady_clock::time_point deadline);

 private:
  struct Sleep {
    std::unique_ptr<asio::steady_timer> timer;
    js::JsValue resolve;
    std::shared_ptr<bool> fired;
  };

  struct Evaluation {
    std::shared_ptr<std::optional<EvaluationOutcome>> outcome;
    js::JsValue resolve;
    js::JsValue reject;
  };

  bool has_finished() const;
  bool apply_finished_sleeps(JSContext* context);

  asio::any_io_executor executor_;
  std::vector<Evaluation> evaluations_;
  std::shared_ptr<Waker> waker_;
  std::shared_ptr<Inbox> inbox_;
  std::vector<Sleep> sleeps_;
};

}  // namespace qel::engine
