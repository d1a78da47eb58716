#pragma once

// The binding layer's multi-threaded runtime: a pool of threads on which the promise forms of
// the module's functions run their work. One per process, shared by every environment (the main
// thread and each worker_thread that loads the module); the last environment to go shuts it down.

#include <asio/thread_pool.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qel::bindings {

class Runtime {
 public:
  using Executor = asio::thread_pool::executor_type;

  explicit Runtime(std::size_t threads);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Drops the work not started yet and waits for the running work to end.
  ~Runtime();

  Executor executor() noexcept { return pool_.get_executor(); }

  using Task = std::move_only_function<void()>;

  // Runs the task on one of the runtime's threads. Tasks submitted in a burst (10,000 promises
  // made in one loop) cost the submitting thread one wake of the pool per burst, not one each:
  // they wait in an inbox that the first pool thread to come takes whole, handing equal shares
  // of it to as many threads as the pool has. A task dropped by a runtime that stops is
  // destroyed without running. A task's exception is dropped; tasks report through their own
  // means (settle_hub.h).
  void submit(Task task);

 private:
  void take_inbox();
  void run_share(std::vector<Task> share) noexcept;

  std::size_t threads_;
  std::mutex inbox_mutex_;
  std::vector<Task> inbox_;  // guarded by inbox_mutex_
  asio::thread_pool pool_;
};

// The process's runtime, with a thread per available processor (async::available_processors),
// created when no environment holds one. Only environments hold the
// returned pointer (tasks never do), so the runtime is always destroyed on a JavaScript thread
// and never by one of its own threads. May throw std::system_error when threads cannot start.
std::shared_ptr<Runtime> acquire_runtime();

}  // namespace qel::bindings
