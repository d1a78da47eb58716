#pragma once

// The pinned worker pool: one thread per processor available to the process, each running a
// single-threaded executor of its own. A job handed to the pool runs from start to end on the
// worker it was given, so the values it makes (reference counted without atomics) never change
// threads; while it waits (for an answer from another thread), its worker runs other jobs.
//
//   pool.spawn([request = std::move(request)]() -> asio::awaitable<void> { ... });
//
// Each worker counts the jobs handed to it and not yet finished. A new job goes to the worker
// with the smallest count, the first one on ties; the count is raised with a compare-and-swap
// from the value read, so two concurrent choices never both take the same slot, and lowered when
// the job ends, however it ends (finished, failed, or dropped with its executor).

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace qel::async {

// Holds one unit of a worker's outstanding-job count and gives it back when destroyed.
class JobCount {
 public:
  explicit JobCount(std::atomic<std::uint64_t>& count) noexcept : count_(&count) {}
  JobCount(JobCount&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
  JobCount& operator=(JobCount&& other) noexcept {
    if (this != &other) {
      release();
      count_ = std::exchange(other.count_, nullptr);
    }
    return *this;
  }
  JobCount(const JobCount&) = delete;
  JobCount& operator=(const JobCount&) = delete;
  ~JobCount() { release(); }

 private:
  void release() noexcept {
    if (count_ != nullptr) std::exchange(count_, nullptr)->fetch_sub(1, std::memory_order_acq_rel);
  }

  std::atomic<std::uint64_t>* count_;
};

class PinnedWorker {
 public:
  using Executor = asio::io_context::executor_type;

  // Starts the worker's thread, which runs until the worker is destroyed.
  PinnedWorker();
  PinnedWorker(const PinnedWorker&) = delete;
  PinnedWorker& operator=(const PinnedWorker&) = delete;
  // Stops the thread; jobs not finished are dropped, which gives their counts back.
  ~PinnedWorker();

  Executor executor() noexcept { return context_.get_executor(); }
  std::uint64_t outstanding() const noexcept {
    return outstanding_.load(std::memory_order_acquire);
  }
  std::thread::id thread_id() const noexcept { return thread_.get_id(); }

 private:
  friend class WorkerPool;

  // Declared first, destroyed last: dropping the context's unfinished jobs lowers it.
  std::atomic<std::uint64_t> outstanding_{0};
  asio::io_context context_{1};
  asio::executor_work_guard<Executor> keep_running_;
  std::thread thread_;
};

class WorkerPool {
 public:
  // At least one worker, whatever `workers` says.
  explicit WorkerPool(std::size_t workers);

  std::size_t size() const noexcept { return workers_.size(); }
  PinnedWorker& worker(std::size_t index) noexcept { return *workers_[index]; }

  struct Choice {
    std::size_t index;
    JobCount count;  // the chosen worker's raised count, until the job ends
  };
  // The least-loaded worker, first on ties, with its count raised by one.
  Choice choose_worker();

  // Runs the job to its end on the least-loaded worker. `make_job` is called on that worker and
  // returns an asio::awaitable<void>; whatever it captures must be safe to move to another
  // thread. An exception escaping the job ends it (and is dropped): a job reports its own end.
  template <class MakeJob>
  std::size_t spawn(MakeJob make_job) {
    Choice choice = choose_worker();
    asio::co_spawn(workers_[choice.index]->executor(),
                   run_counted(std::move(choice.count), std::move(make_job)), asio::detached);
    return choice.index;
  }

 private:
  template <class MakeJob>
  // The count lives in the coroutine frame: destroyed with the frame, however the job ends.
  static asio::awaitable<void> run_counted([[maybe_unused]] JobCount count, MakeJob make_job) {
    co_await make_job();
  }

  std::vector<std::unique_ptr<PinnedWorker>> workers_;
};

// Processors this process may run on (its affinity mask), or 1 when the system cannot tell.
std::size_t available_processors() noexcept;

// The process's pool, made on first use (once, however many threads ask at the same time) with
// one worker per available processor, and never destroyed: its threads may still run jobs when
// the process ends.
WorkerPool& pinned_worker_pool();

}  // namespace qel::async
