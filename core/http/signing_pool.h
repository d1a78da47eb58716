#pragma once

// The threads that sign requests. Signing asks a credential provider, which may read a file,
// run a credential command or call an endpoint: work that blocks, so it never runs on the
// evaluation's worker. The threads are few and fixed: a burst of signed requests waits its turn
// instead of starting a thread each.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qel::http {

class SigningPool {
 public:
  // At least one thread, whatever `threads` says.
  explicit SigningPool(std::size_t threads);
  SigningPool(const SigningPool&) = delete;
  SigningPool& operator=(const SigningPool&) = delete;
  // Lets each running task end, drops the queued ones unrun, and joins the threads.
  ~SigningPool();

  void post(std::function<void()> task);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The process's pool of types::limits::http_signing_threads threads, made on first use and
// joined when the process ends.
SigningPool& signing_pool();

}  // namespace qel::http
