#pragma once

// One worker of the pinned pool (worker_pool.h): a thread of its own running a single-threaded
// executor, with an inbox through which other threads hand it the starts of jobs.
//
// The worker starts each job itself, so that the job's coroutine frames are made and freed on
// the one thread. A worker that has run out of work looks for more for a short while
// (worker_idle_spin) before it sleeps: handing a job to a worker that is still looking costs no
// system call. Waking one that sleeps does; when another worker is spinning, the handing thread
// leaves that to it (wake_board.h).
//
// A job waits in the inbox only until it starts, and a job not yet started holds nothing of its
// thread: when its worker runs the code of other jobs for long (a function node's loop may take
// seconds), an idle worker takes the job from the inbox and starts it itself, once the job has
// waited long enough (job_taken_from_running_worker_after). The inbox is taken one job at a time, so that every job but
// the one starting stays there to be taken. Each worker says what it is doing (looking for
// work, running handlers, sleeping): a job handed to a worker that is not looking, and a job
// left in an inbox when a worker starts running handlers, call an idle worker, unless one that
// is looking will see the job anyway; a worker that sleeps while a job waits in another's inbox
// wakes when the job may be taken.

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/async/job_count.h"
#include "core/async/wake_board.h"

namespace qel::async {

// How long a worker that has run out of work keeps looking for more before it sleeps. Handing a
// job to a sleeping worker costs the handing thread a system call and the kernel's wake-up of the
// worker (several microseconds each on a loaded machine), and the job then waits until the
// worker is scheduled; a worker still looking takes it at once. Long enough to bridge the gap
// between a finished evaluation and the next one that a caller awaiting each result issues;
// short enough that an idle pool soon sleeps.
inline constexpr std::chrono::microseconds worker_idle_spin{50};

// How long a job may wait in the inbox of its worker before another worker takes it. A worker
// that is looking takes its inbox within microseconds, and one woken from sleep within the
// kernel's wake-up time; a worker running handlers may be held by one for seconds. From a worker
// known to run handlers, a job is taken soon; from one that sleeps (slow to wake on a loaded
// machine, or held by the handler that woke it) only well after the slowest wake-up, so that
// jobs land where the least-loaded choice put them. Both far below the seconds a held job would
// otherwise wait.
inline constexpr std::chrono::milliseconds job_taken_from_running_worker_after{5};
inline constexpr std::chrono::milliseconds job_taken_from_other_worker_after{100};

class PinnedWorker {
 public:
  using Executor = asio::io_context::executor_type;
  // Runs on the thread of the worker that starts the job (the one it was handed to, or the one
  // that took it from that one's inbox), outside any handler, with that worker's executor and
  // the job's count in that worker's; what it captures must be safe to move to another thread.
  // Dropped unrun when the worker stops first.
  using Start = std::move_only_function<void(Executor executor, JobCount count)>;

  // `peers` are the pool's workers (this one among them), whom this one wakes when the board
  // asks and whose inboxes it takes from; they must all exist before any of them starts.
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

  // From any thread; `count` is a unit of this worker's count.
  void hand_over(JobCount count, Start start);
  // Wakes the worker if it sleeps; from any thread.
  void wake() noexcept;

 private:
  enum class Activity : std::uint8_t {
    Looking,   // between handlers: it looks at its inbox (and the others') before anything else
    Running,   // running handlers, which may take any time
    Sleeping,  // waiting in the executor for a handler, or running the one that woke it
  };

  using Clock = std::chrono::steady_clock;
  // A time of Clock as its count, so that it fits an atomic; none_waiting when no job waits.
  using Ticks = Clock::rep;
  static constexpr Ticks none_waiting = std::numeric_limits<Ticks>::max();

  struct HandedJob {
    JobCount count;  // of the worker it was handed to
    Start start;
    Ticks handed_at;
  };

  // Runs the context and the inbox until the worker stops: what is ready first, then a short
  // look for more, then sleep until a handler or a start arrives.
  void run() noexcept;
  // Starts the first job of this worker's inbox, else one that has waited in a peer's long
  // enough to be taken.
  bool start_waiting_job();
  bool take_from(PinnedWorker& worker);
  void start_job(HandedJob job) noexcept;
  // Runs the handlers that are ready; gives their number.
  std::size_t run_handlers();
  // When the oldest job of the inbox was handed over, and when another worker may take it
  // (job_taken_from_running_worker_after or job_taken_from_other_worker_after later, by what
  // this one does now); none_waiting when no job waits.
  Ticks waiting_since() const noexcept;
  Ticks takeable_at() const noexcept;
  // The earliest of those times over the peers' inboxes.
  Ticks earliest_peer_job(Ticks (PinnedWorker::*time)() const noexcept) const noexcept;
  // Makes sure some worker other than `busy` comes to the jobs waiting: one that is looking
  // sees them itself; else one that sleeps is woken.
  void call_idle_worker(const PinnedWorker& busy) noexcept;
  // Ends the sleep of a worker that sleeps and has not been woken yet; true when it did.
  bool post_wake() noexcept;
  // Sleeps until a handler comes, or until the job of a peer that waits becomes takeable.
  void sleep();
  // Looks for work for at most worker_idle_spin, carrying out the board's wake requests
  // meanwhile; true when work arrived.
  bool spin_for_work();
  void wake_peers();

  WakeBoard& board_;
  std::size_t index_;
  const std::vector<std::unique_ptr<PinnedWorker>>& peers_;
  // Declared before the context and the inbox, destroyed after them: dropping the unfinished
  // jobs lowers it.
  std::atomic<std::uint64_t> outstanding_{0};
  asio::io_context context_{1};
  asio::executor_work_guard<Executor> keep_running_;
  std::mutex inbox_mutex_;
  std::deque<HandedJob> inbox_;  // guarded by inbox_mutex_
  // When the first job of the inbox was handed over, none_waiting when the inbox is empty;
  // written under the lock, read without it. A worker changes its activity and then looks at
  // the inboxes once more; a hand-over fills the inbox and then looks at the worker's activity:
  // of the two, at least one sees the other's write, so no start waits for a worker that sleeps
  // on.
  std::atomic<Ticks> waiting_since_{none_waiting};
  std::atomic<Activity> activity_{Activity::Looking};
  std::atomic<bool> wake_posted_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace qel::async
