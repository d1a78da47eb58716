#include "core/async/pinned_worker.h"

#include <pthread.h>

#include <algorithm>
#include <asio/post.hpp>
#include <optional>
#include <utility>

namespace qel::async {
namespace {

// Tells the processor that this is a wait loop, so that it lowers the loop's cost to the
// processor's other hardware thread.
inline void relax_processor() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

constexpr std::chrono::steady_clock::rep ticks_of(std::chrono::milliseconds duration) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration).count();
}
constexpr auto taken_from_running_ticks = ticks_of(job_taken_from_running_worker_after);
constexpr auto taken_from_other_ticks = ticks_of(job_taken_from_other_worker_after);

}  // namespace

PinnedWorker::PinnedWorker(WakeBoard& board, std::size_t index,
                           const std::vector<std::unique_ptr<PinnedWorker>>& peers)
    : board_(board), index_(index), peers_(peers), keep_running_(asio::make_work_guard(context_)) {}

void PinnedWorker::start() {
  thread_ = std::thread([this] { run(); });
}

PinnedWorker::~PinnedWorker() { stop(); }

void PinnedWorker::stop() noexcept {
  stopping_.store(true, std::memory_order_release);
  keep_running_.reset();
  context_.stop();
  if (thread_.joinable()) thread_.join();
}

void PinnedWorker::hand_over(JobCount count, Start start) {
  const Ticks now = Clock::now().time_since_epoch().count();
  {
    const std::scoped_lock lock(inbox_mutex_);
    inbox_.push_back(HandedJob{std::move(count), std::move(start), now});
    if (inbox_.size() == 1) waiting_since_.store(now, std::memory_order_seq_cst);
  }
  const Activity activity = activity_.load(std::memory_order_seq_cst);
  if (activity == Activity::Looking) return;  // it takes the inbox itself
  if (activity == Activity::Sleeping && !board_.leave_request(index_)) wake();
  // It runs handlers, or may run one inside its sleep: another worker may have to take the job.
  call_idle_worker(*this);
}

void PinnedWorker::wake() noexcept { post_wake(); }

bool PinnedWorker::post_wake() noexcept {
  // The handler does nothing: it only ends the sleep, and the loop takes the inbox.
  if (activity_.load(std::memory_order_seq_cst) != Activity::Sleeping ||
      wake_posted_.exchange(true, std::memory_order_seq_cst)) {
    return false;
  }
  asio::post(context_, [] {});
  return true;
}

void PinnedWorker::wake_peers() {
  board_.take_requests([this](std::size_t index) {
    if (index < peers_.size()) peers_[index]->wake();
  });
}

void PinnedWorker::call_idle_worker(const PinnedWorker& busy) noexcept {
  for (const auto& peer : peers_) {
    if (peer.get() == &busy) continue;
    // It looks at the inboxes before it sleeps.
    if (peer->activity_.load(std::memory_order_seq_cst) == Activity::Looking) return;
  }
  // A sleeper already woken may be held by the handler that woke it: the next one is.
  for (const auto& peer : peers_) {
    if (peer.get() != &busy && peer->post_wake()) return;
  }
}

PinnedWorker::Ticks PinnedWorker::takeable_at() const noexcept {
  const Ticks since = waiting_since_.load(std::memory_order_seq_cst);
  if (since == none_waiting) return none_waiting;
  return since + (activity_.load(std::memory_order_seq_cst) == Activity::Running
                      ? taken_from_running_ticks
                      : taken_from_other_ticks);
}

PinnedWorker::Ticks PinnedWorker::earliest_peer_job(Ticks (PinnedWorker::*time)() const noexcept)
    const noexcept {
  Ticks earliest = none_waiting;
  for (const auto& peer : peers_) {
    if (peer.get() != this) earliest = std::min(earliest, ((*peer).*time)());
  }
  return earliest;
}

PinnedWorker::Ticks PinnedWorker::waiting_since() const noexcept {
  return waiting_since_.load(std::memory_order_seq_cst);
}

bool PinnedWorker::take_from(PinnedWorker& worker) {
  std::optional<HandedJob> job;
  {
    const std::scoped_lock lock(worker.inbox_mutex_);
    if (worker.inbox_.empty()) return false;
    job.emplace(std::move(worker.inbox_.front()));
    worker.inbox_.pop_front();
    worker.waiting_since_.store(
        worker.inbox_.empty() ? none_waiting : worker.inbox_.front().handed_at,
        std::memory_order_seq_cst);
  }
  start_job(std::move(*job));
  return true;
}

bool PinnedWorker::start_waiting_job() {
  if (waiting_since_.load(std::memory_order_acquire) != none_waiting && take_from(*this)) {
    return true;
  }
  if (earliest_peer_job(&PinnedWorker::waiting_since) == none_waiting) return false;
  const Ticks now = Clock::now().time_since_epoch().count();
  for (std::size_t step = 1; step < peers_.size(); ++step) {
    PinnedWorker& peer = *peers_[(index_ + step) % peers_.size()];
    if (peer.takeable_at() <= now && take_from(peer)) return true;
  }
  return false;
}

void PinnedWorker::start_job(HandedJob job) noexcept {
  // A job taken from another worker's inbox is counted here from now on; the other's unit goes
  // with the handed job.
  JobCount count = job.count.counts_in(outstanding_) ? std::move(job.count)
                                                     : JobCount::raise(outstanding_);
  try {
    job.start(executor(), std::move(count));
  } catch (...) {
    // Out of memory while starting: the job is dropped, and what it holds reports its end
    // (a settler rejects its promise) as it goes.
  }
}

std::size_t PinnedWorker::run_handlers() {
  activity_.store(Activity::Running, std::memory_order_seq_cst);
  // Jobs that wait now may wait behind whatever runs.
  if (waiting_since() != none_waiting ||
      earliest_peer_job(&PinnedWorker::waiting_since) != none_waiting) {
    call_idle_worker(*this);
  }
  const std::size_t ran = context_.poll();
  activity_.store(Activity::Looking, std::memory_order_seq_cst);
  return ran;
}

bool PinnedWorker::spin_for_work() {
  const Clock::time_point until = Clock::now() + worker_idle_spin;
  bool found = false;
  board_.start_spinning();
  for (unsigned round = 1; !found && !stopping_.load(std::memory_order_relaxed); ++round) {
    for (int pause = 0; pause < 16; ++pause) relax_processor();
    if (board_.has_requests()) wake_peers();
    found = waiting_since_.load(std::memory_order_acquire) != none_waiting;
    // Answers from other threads arrive as handlers, which poll runs: not while counted as
    // spinning, since a request left meanwhile would wait for them. A job waiting in another
    // inbox is looked at as often.
    if (!found && round % 4 == 0) {
      board_.stop_spinning();
      wake_peers();
      if (start_waiting_job() || run_handlers() > 0) return true;
      if (Clock::now() >= until) return false;
      board_.start_spinning();
    }
  }
  board_.stop_spinning();
  wake_peers();
  return found;
}

void PinnedWorker::sleep() {
  wake_posted_.store(false, std::memory_order_seq_cst);
  activity_.store(Activity::Sleeping, std::memory_order_seq_cst);
  // A worker that starts running handlers while a job waits wakes this one again, and so
  // brings the time a job can be taken forward.
  const Ticks peer_job = earliest_peer_job(&PinnedWorker::takeable_at);
  if (waiting_since() == none_waiting) {
    if (peer_job == none_waiting) {
      context_.run_one();
    } else if (peer_job > Clock::now().time_since_epoch().count()) {
      context_.run_one_until(Clock::time_point(Clock::duration(peer_job)));
    }
  }
  activity_.store(Activity::Looking, std::memory_order_seq_cst);
}

void PinnedWorker::run() noexcept {
  // Named for profilers and debuggers; a failure changes nothing.
  pthread_setname_np(pthread_self(), "qel-worker");
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (board_.has_requests()) wake_peers();
    if (start_waiting_job()) {
      run_handlers();
      continue;
    }
    if (run_handlers() > 0) continue;
    if (spin_for_work()) continue;
    sleep();
  }
}

}  // namespace qel::async
