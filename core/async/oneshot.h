#pragma once

// A one-shot channel: one value, sent once from any thread, received by one coroutine.
//
//   auto [sender, receiver] = make_oneshot<Answer>();
//   hand_over(std::move(sender));                   // another thread calls sender.send(answer)
//   std::expected<Answer, ChannelError> answer = co_await receiver.receive();
//
// The receiver's completion is always posted to the executor of the coroutine that awaits it,
// never run inline on the sending thread and never inline inside `receive` either, even when
// the value is already there: a coroutine's values (reference counted without atomics) must not
// change threads, and resuming inline would run the rest of the evaluation on the sender's thread.
// While a receiver waits, its executor counts as having work, so `io_context::run` does not
// return under it.
//
// A sender dropped without sending closes the channel: the receiver gets ChannelError::Closed.
// Only the sent value crosses threads; it must be safe to move to another thread (JSON values,
// texts, atomically shared pointers).

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/execution/outstanding_work.hpp>
#include <asio/post.hpp>
#include <asio/prefer.hpp>
#include <asio/use_awaitable.hpp>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/async/channel_error.h"

namespace qel::async {

template <class T>
class OneShotSender;
template <class T>
class OneShotReceiver;

namespace detail {

template <class T>
class OneShotState {
 public:
  using Result = std::expected<T, ChannelError>;

  // The first completion wins; a second one (a send after close) is ignored.
  void complete(Result result) {
    std::move_only_function<void(Result)> waiter;
    {
      std::lock_guard lock(mutex_);
      if (completed_) return;
      completed_ = true;
      if (!waiter_) {
        ready_.emplace(std::move(result));
        return;
      }
      waiter = std::move(waiter_);
    }
    waiter(std::move(result));
  }

  template <class Handler>
  void wait(Handler handler) {
    // The tracked executor keeps the awaiting context's run loop alive until the answer comes.
    auto executor = asio::prefer(asio::get_associated_executor(handler),
                                 asio::execution::outstanding_work.tracked);
    auto deliver = [handler = std::move(handler),
                    executor = std::move(executor)](Result result) mutable {
      asio::post(executor, [handler = std::move(handler), result = std::move(result)]() mutable {
        std::move(handler)(std::move(result));
      });
    };
    std::optional<Result> ready;
    {
      std::lock_guard lock(mutex_);
      if (awaited_) {
        ready.emplace(std::unexpected(ChannelError::Closed));  // a one-shot is received once
      } else if (ready_) {
        ready = std::exchange(ready_, std::nullopt);
      } else {
        waiter_ = std::move(deliver);
      }
      awaited_ = true;
    }
    if (ready) deliver(std::move(*ready));
  }

 private:
  std::mutex mutex_;
  bool completed_ = false;
  bool awaited_ = false;
  std::optional<Result> ready_;
  std::move_only_function<void(Result)> waiter_;
};

}  // namespace detail

template <class T>
class OneShotSender {
 public:
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { close(); }

  // Callable from any thread, once; the sender is spent afterwards.
  void send(T value) {
    if (auto state = std::exchange(state_, nullptr)) state->complete(std::move(value));
  }

  bool is_spent() const noexcept { return state_ == nullptr; }

 private:
  template <class U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_oneshot();
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state)
      : state_(std::move(state)) {}

  void close() {
    if (auto state = std::exchange(state_, nullptr)) {
      state->complete(std::unexpected(ChannelError::Closed));
    }
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  using Result = std::expected<T, ChannelError>;

  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&&) noexcept = default;
  OneShotReceiver(const OneShotReceiver&) = delete;
  OneShotReceiver& operator=(const OneShotReceiver&) = delete;

  // Completes with the value, or with Closed once the sender is gone without sending (also on a
  // second receive). Awaitable by default: `co_await receiver.receive()`.
  template <class CompletionToken = asio::use_awaitable_t<>>
  auto receive(CompletionToken&& token = {}) {
    return asio::async_initiate<CompletionToken, void(Result)>(
        [](auto handler, std::shared_ptr<detail::OneShotState<T>> state) {
          state->wait(std::move(handler));
        },
        token, state_);
  }

 private:
  template <class U>
  friend std::pair<OneShotSender<U>, OneShotReceiver<U>> make_oneshot();
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state)
      : state_(std::move(state)) {}

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace qel::async
