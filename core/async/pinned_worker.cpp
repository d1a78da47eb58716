#include "core/async/pinned_worker.h"

#include <pthread.h>

#include <asio/post.hpp>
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

void PinnedWorker::hand_over(Start start) {
  {
    const std::scoped_lock lock(inbox_mutex_);
    inbox_.push_back(std::move(start));
    inbox_filled_.store(true, std::memory_order_seq_cst);
  }
  if (!sleeping_.load(std::memory_order_seq_cst)) return;  // it takes the inbox itself
  if (board_.leave_request(index_)) return;              // a spinning worker wakes it
  wake();
}

void PinnedWorker::wake() noexcept {
  // The handler does nothing: it only ends the sleep, and the loop takes the inbox.
  if (sleeping_.load(std::memory_order_seq_cst) &&
      sleeping_.exchange(false, std::memory_order_seq_cst)) {
    asio::post(context_, [] {});
  }
}

void PinnedWorker::wake_peers() {
  board_.take_requests([this](std::size_t index) {
    if (index < peers_.size()) peers_[index]->wake();
  });
}

std::size_t PinnedWorker::take_inbox() {
  if (!inbox_filled_.load(std::memory_order_acquire)) return 0;
  {
    const std::scoped_lock lock(inbox_mutex_);
    taken_.swap(inbox_);
    inbox_filled_.store(false, std::memory_order_relaxed);
  }
  for (Start& start : taken_) {
    try {
      start();
    } catch (...) {
      // Out of memory while starting: the job is dropped, and what it holds reports its end
      // (a settler rejects its promise) as it goes.
    }
    start = nullptr;
  }
  const std::size_t started = taken_.size();
  taken_.clear();  // keeps its storage for the next batch
  return started;
}

bool PinnedWorker::spin_for_work() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + worker_idle_spin;
  bool found = false;
  board_.start_spinning();
  for (unsigned round = 1; !found && !stopping_.load(std::memory_order_relaxed); ++round) {
    for (int pause = 0; pause < 16; ++pause) relax_processor();
    if (board_.has_requests()) wake_peers();
    found = inbox_filled_.load(std::memory_order_acquire);
    // Answers from other threads arrive as handlers, which poll runs: not while counted as
    // spinning, since a request left meanwhile would wait for them.
    if (!found && round % 4 == 0) {
      board_.stop_spinning();
      wake_peers();
      if (context_.poll() > 0) return true;
      if (Clock::now() >= until) return false;
      board_.start_spinning();
    }
  }
  board_.stop_spinning();
  wake_peers();
  return found;
}

void PinnedWorker::run() noexcept {
  // Named for profilers and debuggers; a failure changes nothing.
  pthread_setname_np(pthread_self(), "qel-worker");
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (board_.has_requests()) wake_peers();
    if (take_inbox() + context_.poll() > 0) continue;
    if (spin_for_work()) continue;
    sleeping_.store(true, std::memory_order_seq_cst);
    if (inbox_filled_.load(std::memory_order_seq_cst)) {
      sleeping_.store(false, std::memory_order_relaxed);
      continue;
    }
    context_.run_one();
    sleeping_.store(false, std::memory_order_relaxed);
  }
}

}  // namespace qel::async
