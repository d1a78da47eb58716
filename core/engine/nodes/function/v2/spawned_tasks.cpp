#include "core/engine/nodes/function/v2/spawned_tasks.h"

#include <algorithm>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

namespace qel::engine {

// The timer a waiting step sleeps on; a firing task cancels it. Shared with the completion
// handlers, which may run after the task list is gone.
struct SpawnedTasks::Waker {
  explicit Waker(const asio::any_io_executor& executor) : timer(executor) {}
  asio::steady_timer timer;
};

SpawnedTasks::SpawnedTasks(asio::any_io_executor executor)
    : executor_(std::move(executor)), waker_(std::make_shared<Waker>(executor_)) {}

SpawnedTasks::~SpawnedTasks() {
  for (Sleep& sleep : sleeps_) sleep.timer->cancel();
}

void SpawnedTasks::sleep(std::chrono::nanoseconds duration, quickjs::JsValue resolve) {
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

bool SpawnedTasks::apply_finished(JSContext* context) {
  auto finished = std::stable_partition(sleeps_.begin(), sleeps_.end(),
                                        [](const Sleep& sleep) { return !*sleep.fired; });
  if (finished == sleeps_.end()) return false;
  std::vector<Sleep> done(std::make_move_iterator(finished), std::make_move_iterator(sleeps_.end()));
  sleeps_.erase(finished, sleeps_.end());
  for (Sleep& sleep : done) {
    JSValue result = JS_Call(context, sleep.resolve.get(), JS_UNDEFINED, 0, nullptr);
    if (JS_IsException(result)) {
      // The promise stays pending; nothing awaits the failure of its resolve function.
      const quickjs::JsValue failure = quickjs::take_exception(context);
      (void)failure;
    } else {
      JS_FreeValue(context, result);
    }
  }
  return true;
}

asio::awaitable<void> SpawnedTasks::wait_for_progress(std::chrono::steady_clock::time_point deadline) {
  if (std::any_of(sleeps_.begin(), sleeps_.end(), [](const Sleep& sleep) { return *sleep.fired; })) {
    co_return;
  }
  std::shared_ptr<Waker> waker = waker_;
  waker->timer.expires_at(deadline);
  std::error_code ignored;
  co_await waker->timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

}  // namespace qel::engine
