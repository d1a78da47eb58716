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
//
// A job is handed over through the worker's inbox and started by the worker itself
// (pinned_worker.h). A job not yet started holds nothing of its thread, so when the worker is
// busy running another job's code, an idle worker takes it from the inbox and runs it instead,
// with the count moving along; once started, a job never changes threads.

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/async/available_processors.h"
#include "core/async/job_count.h"
#include "core/async/pinned_worker.h"
#include "core/async/wake_board.h"

namespace qel::async {

class WorkerPool {
 public:
  // At least one worker, whatever `workers` says.
  explicit WorkerPool(std::size_t workers);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Stops every worker before any is destroyed: a running worker may still wake the others.
  ~WorkerPool();

  std::size_t size() const noexcept { return workers_.size(); }
  PinnedWorker& worker(std::size_t index) noexcept { return *workers_[index]; }

  struct Choice {
    std::size_t index;
    JobCount count;  // the chosen worker's raised count, until the job ends
  };
  // The least-loaded worker, first on ties, with its count raised by one.
  Choice choose_worker();

  // Hands the job to the least-loaded worker and gives its index; the job runs to its end there,
  // or on an idle worker that took it before it started. `make_job` is called on the worker that
  // runs it and returns an asio::awaitable<void>; whatever it captures must be safe to move to
  // another thread. An exception escaping the job ends it (and is dropped): a job reports its
  // own end.
  template <class MakeJob>
  std::size_t spawn(MakeJob make_job) {
    Choice choice = choose_worker();
    workers_[choice.index]->hand_over(
        std::move(choice.count),
        [make_job = std::move(make_job)](PinnedWorker::Executor executor, JobCount count) mutable {
          asio::co_spawn(executor, run_counted(std::move(count), std::move(make_job)),
                         asio::detached);
        });
    return choice.index;
  }

 private:
  template <class MakeJob>
  // The count lives in the coroutine frame: destroyed with the frame, however the job ends.
  static asio::awaitable<void> run_counted([[maybe_unused]] JobCount count, MakeJob make_job) {
    co_await make_job();
  }

  WakeBoard board_;  // outlives the workers, who use it to the end
  std::vector<std::unique_ptr<PinnedWorker>> workers_;
};


// The process's pool, made on first use (once, however many threads ask at the same time) with
// one worker per available processor (available_processors.h), and never destroyed: its threads may still run jobs when
// the process ends.
WorkerPool& pinned_worker_pool();

}  // namespace qel::async
