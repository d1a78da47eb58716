#include "core/engine/nodes/function/v2/spawned_tasks.h"

#include <exception>

#include "core/js/js_runtime.h"
#include "core/js/value_conversion.h"
#include "core/types/variable/json_conversion.h"

#include <algorithm>
#include <utility>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

namespace qel::engine {

// The timer a waiting step sleeps on; a firing task cancels it. Shared with the completion
// handlers, which may run after the task list is gone.
struct SpawnedTasks::Waker {
  explicit Waker(const asio::any_io_executor& executor) : timer(executor) {}
  asio::steady_timer timer;
};

void SpawnedTasks::Inbox::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    if (closed_) return;  // the task goes with this call, on the poster's thread
    posted_.push_back(std::move(task));
    // Posting to the executor is safe from any thread; the timer is touched only on it. Once
    // closed, nothing is posted, so the executor is never used after the runtime has gone.
    asio::post(executor_, [waker = waker_] {
      if (std::shared_ptr<Waker> alive = waker.lock()) alive->timer.cancel();
    });
  }
}

std::vector<std::function<void()>> SpawnedTasks::Inbox::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(posted_, {});
}

bool SpawnedTasks::Inbox::has_posted() {
  const std::lock_guard lock(mutex_);
  return !posted_.empty();
}

void SpawnedTasks::Inbox::close() {
  std::vector<std::function<void()>> dropped;
  const std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(posted_);  // a queued task may hold the inbox itself: release it here
}

SpawnedTasks::SpawnedTasks(asio::any_io_executor executor)
    : executor_(std::move(executor)),
      waker_(std::make_shared<Waker>(executor_)),
      inbox_(std::make_shared<Inbox>(executor_, waker_)) {}

SpawnedTasks::~SpawnedTasks() {
  inbox_->close();
  for (Sleep& sleep : sleeps_) sleep.timer->cancel();
}

void SpawnedTasks::sleep(std::chrono::nanoseconds duration, js::JsValue resolve) {
  Sleep entry{std::make_unique<asio::steady_timer>(executor_), std::move(resolve),
              std::make_shared<bool>(false)};
  // A duration beyond what the clock can add to now waits as long as it can.
  const auto now = asio::steady_timer::clock_type::now();
  const auto room = asio::steady_timer::clock_type::time_point::max() - now;
  if (duration >= room) {
    entry.timer->expires_at(asio::steady_timer::clock_type::time_point::max());
  } else {
    entry.timer->expires_after(duration);
  }
  entry.timer->async_wait([fired = entry.fired, waker = std::weak_ptr<Waker>(waker_)](
                              const std::error_code& error) {
    if (error) return;
    *fired = true;
    if (std::shared_ptr<Waker> alive = waker.lock()) alive->timer.cancel();
  });
  sleeps_.push_back(std::move(entry));
}

void SpawnedTasks::evaluate(asio::awaitable<EvaluationOutcome> evaluation, js::JsValue resolve,
                            js::JsValue reject) {
  Evaluation entry{std::make_shared<std::optional<EvaluationOutcome>>(), std::move(resolve),
                   std::move(reject)};
  asio::co_spawn(executor_, std::move(evaluation),
                 [outcome = entry.outcome, waker = std::weak_ptr<Waker>(waker_)](
                     std::exception_ptr failure, EvaluationOutcome result) {
                   outcome->emplace(failure ? EvaluationOutcome(std::unexpected(
                                                  std::string("the evaluation failed")))
                                            : std::move(result));
                   if (std::shared_ptr<Waker> alive = waker.lock()) alive->timer.cancel();
                 });
  evaluations_.push_back(std::move(entry));
}

namespace {

// Calls a resolving function; its failure leaves the promise pending, as nothing awaits it.
void settle_with(JSContext* context, JSValue function, JSValue value) {
  JSValue result = JS_Call(context, function, JS_UNDEFINED, 1, &value);
  if (JS_IsException(result)) {
    const js::JsValue failure = js::take_exception(context);
    (void)failure;
    return;
  }
  JS_FreeValue(context, result);
}

// The result object of a finished evaluation, or the Error it rejects with.
std::expected<js::JsValue, js::JsValue> outcome_value(
    JSContext* context, SpawnedTasks::EvaluationOutcome outcome) {
  auto rejection = [&](const std::string& text) {
    js::throw_message(context, text);
    return std::unexpected(js::take_exception(context));
  };
  if (!outcome) return rejection(outcome.error());
  std::expected<types::Variable, types::JsonConversionError> variable =
      types::variable_from_json(std::move(*outcome));
  if (!variable) return rejection("the evaluation's result cannot be read");
  std::expected<js::JsValue, js::JsError> value = js::variable_to_js(context, *variable);
  if (!value) {
    if (JS_HasException(context)) return std::unexpected(js::take_exception(context));
    return rejection(value.error().display_text());
  }
  return std::move(*value);
}

}  // namespace

bool SpawnedTasks::has_finished() const {
  return inbox_->has_posted() ||
         std::any_of(sleeps_.begin(), sleeps_.end(), [](const Sleep& sleep) { return *sleep.fired; }) ||
         std::any_of(evaluations_.begin(), evaluations_.end(),
                     [](const Evaluation& evaluation) { return evaluation.outcome->has_value(); });
}

bool SpawnedTasks::apply_finished(JSContext* context) {
  bool applied = false;
  for (std::function<void()>& task : inbox_->take()) {
    applied = true;
    task();
  }
  auto ended = std::stable_partition(evaluations_.begin(), evaluations_.end(),
                                     [](const Evaluation& evaluation) { return !evaluation.outcome->has_value(); });
  std::vector<Evaluation> done_evaluations(std::make_move_iterator(ended),
                                           std::make_move_iterator(evaluations_.end()));
  evaluations_.erase(ended, evaluations_.end());
  for (Evaluation& evaluation : done_evaluations) {
    applied = true;
    std::expected<js::JsValue, js::JsValue> value =
        outcome_value(context, std::move(**evaluation.outcome));
    if (value) {
      settle_with(context, evaluation.resolve.get(), value->get());
    } else {
      settle_with(context, evaluation.reject.get(), value.error().get());
    }
  }
  return apply_finished_sleeps(context) || applied;
}

bool SpawnedTasks::apply_finished_sleeps(JSContext* context) {
  auto finished = std::stable_partition(sleeps_.begin(), sleeps_.end(),
                                        [](const Sleep& sleep) { return !*sleep.fired; });
  if (finished == sleeps_.end()) return false;
  std::vector<Sleep> done(std::make_move_iterator(finished), std::make_move_iterator(sleeps_.end()));
  sleeps_.erase(finished, sleeps_.end());
  for (Sleep& sleep : done) settle_with(context, sleep.resolve.get(), JS_UNDEFINED);
  return true;
}

asio::awaitable<void> SpawnedTasks::wait_for_progress(std::chrono::steady_clock::time_point deadline) {
  if (has_finished()) co_return;
  std::shared_ptr<Waker> waker = waker_;
  waker->timer.expires_at(deadline);
  std::error_code ignored;
  co_await waker->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

}  // namespace qel::engine
