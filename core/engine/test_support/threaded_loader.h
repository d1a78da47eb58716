#pragma once

// A loader that answers from a thread of its own, as the bindings' loader answers from the
// JavaScript thread: the evaluation suspends until the answer is back and resumes on its own
// executor. Optionally each answer waits until the test opens the gate.

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "core/async/oneshot.h"
#include "core/engine/loader/loader.h"

namespace qel::engine::test {

class ThreadedLoader final : public Loader {
 public:
  explicit ThreadedLoader(std::map<std::string, std::shared_ptr<const types::DecisionContent>> documents,
                          bool gated = false)
      : documents_(std::move(documents)), gated_(gated), gate_(opened_.get_future().share()) {}
  ~ThreadedLoader() override {
    open_gate();
    answering_.join();
  }

  void debug(std::string& out) const override { out += "ThreadedLoader"; }

  asio::awaitable<LoadResult> load(std::string_view key) override {
    auto [sender, receiver] = async::make_oneshot<LoadResult>();
    asio::post(answering_, [this, key = std::string(key), sender = std::move(sender)]() mutable {
      if (gated_) gate_.wait();
      ++answered_;
      auto found = documents_.find(key);
      if (found == documents_.end()) {
        sender.send(std::unexpected(LoaderError::not_found(std::move(key))));
      } else {
        sender.send(found->second);
      }
    });
    auto answer = co_await receiver.receive();
    if (!answer) {
      co_return std::unexpected(LoaderError::internal(
          std::string(key), BoxedError::message(std::string(async::channel_error_text(answer.error())))));
    }
    co_return std::move(*answer);
  }

  void open_gate() {
    if (!gate_opened_.exchange(true)) opened_.set_value();
  }
  int answered() const { return answered_; }

 private:
  std::map<std::string, std::shared_ptr<const types::DecisionContent>> documents_;
  bool gated_;
  std::promise<void> opened_;
  std::shared_future<void> gate_;
  std::atomic<bool> gate_opened_{false};
  std::atomic<int> answered_{0};
  asio::thread_pool answering_{1};
};

}  // namespace qel::engine::test
