#pragma once

// One worker of the pinned pool (worker_pool.h): a thread of its own running a single-threaded
// executor, with an inbox through which other threads hand it the starts of jobs.
//
// The worker starts each job itself, so that the job's coroutine frames are made and freed on
// the one thread. A worker that has run out of work looks for more for a short while
// (worker_idle_spin) before it sleeps: handing a job to a worker that is still looking costs no
// system call. Waking one that sleeps does; when another worker is spinning, the handing thread
// leaves that to it (wake_board.h).

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/async/wake_board.h"

namespace qel::async {

// How long a worker that has run out of work keeps looking for more before it sleeps. Handing a
// job to a sleeping worker costs the handing thread a system call and the kernel's wake-up of the
// worker (several microseconds each on a loaded machine), and the job then waits until the
// worker is scheduled; a worker still looking takes it at once. Long enough to bridge the gap
// between a finished evaluation and the next one that a caller awaiting each result issues;
// short enough that an idle pool soon sleeps.
inline constexpr std::chrono::microseconds worker_idle_spin{50};

class PinnedWorker {
 public:
  using Executor = asio::io_context::executor_type;
  // Runs on the worker's thread, outside any handler; what it captures must be safe to move to
  // another thread. Dropped unrun when the worker stops first.
  using Start = std::move_only_function<void()>;

  // `peers` are the pool's workers (this one among them), whom this one wakes when the board
  // asks; they must all exist before any of them starts.
  PinnedWorker(WakeBoard& board, std::size_t index,
               const std::vector<std::unique_ptr<PinnedWorker>>& peers);
  PinnedWorker(const PinnedWorker&) = delete;
  PinnedWorker& operator=(const PinnedWorker&) = delete;
  // Stops first; jobs not finished are dropped, which gives their counts back.
  ~PinnedWorker();

  // Starts the thread, once.
  void start();
  // Stops the thread and waits for it; the worker runs nothing afterwards. Any number of times.
  void stop() noexcept;

  Executor executor() noexcept { return context_.get_executor(); }
  std::uint64_t outstanding() const noexcept {
    return outstanding_.load(std::memory_order_acquire);
  }
  std::atomic<std::uint64_t>& outstanding_count() noexcept { return outstanding_; }
  std::thread::id thread_id() const noexcept { return thread_.get_id(); }

  // From any thread.
  void hand_over(Start start);
  // Wakes the worker if it sleeps; from any thread.
  void wake() noexcept;

 private:
  // Runs the context and the inbox until the worker stops: what is ready first, then a short
  // look for more, then sleep until a handler or a start arrives.
  void run() noexcept;
  // Runs the starts handed over so far; gives their number.
  std::size_t take_inbox();
  // Looks for work for at most worker_idle_spin, carrying out the board's wake requests
  // meanwhile; true when work arrived.
  bool spin_for_work();
  void wake_peers();

  WakeBoard& board_;
  std::size_t index_;
  const std::vector<std::unique_ptr<PinnedWorker>>& peers_;
  // Declared before the context, destroyed after it: dropping the context's unfinished jobs
  // lowers it.
  std::atomic<std::uint64_t> outstanding_{0};
  asio::io_context context_{1};
  asio::executor_work_guard<Executor> keep_running_;
  std::mutex inbox_mutex_;
  std::vector<Start> inbox_;  // guarded by inbox_mutex_
  std::vector<Start> taken_;  // the worker's thread only: the batch being started
  // Read without the lock. A worker about to sleep sets `sleeping_` and then looks at
  // `inbox_filled_` once more; a hand-over fills the inbox and then looks at `sleeping_`: of the
  // two, at least one sees the other's write, so no start waits for a worker that sleeps on.
  std::atomic<bool> inbox_filled_{false};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace qel::async
