#include "core/http/signing_pool.h"

#include <algorithm>

#include "core/types/limits.h"

namespace qel::http {

SigningPool::SigningPool(std::size_t threads) {
  threads_.reserve(std::max<std::size_t>(threads, 1));
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    threads_.emplace_back([this] { serve(); });
  }
}

SigningPool::~SigningPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SigningPool::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SigningPool::serve() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

SigningPool& signing_pool() {
  // Destroyed with the other statics when the process ends, which joins its threads. What they
  // use (the credential providers, the HTTP clients) is never destroyed, so a signing that is
  // still running then ends normally.
  static SigningPool pool(types::limits::http_signing_threads);
  return pool;
}

}  // namespace qel::http
