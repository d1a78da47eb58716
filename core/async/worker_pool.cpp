#include "core/async/worker_pool.h"

#include <algorithm>

namespace qel::async {

WorkerPool::WorkerPool(std::size_t workers) : board_(std::max<std::size_t>(workers, 1)) {
  const std::size_t count = std::max<std::size_t>(workers, 1);
  workers_.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    workers_.push_back(std::make_unique<PinnedWorker>(board_, index, workers_));
  }
  // Only now: a worker may wake any of the others.
  for (const auto& worker : workers_) worker->start();
}

WorkerPool::~WorkerPool() {
  for (const auto& worker : workers_) worker->stop();
}

WorkerPool::Choice WorkerPool::choose_worker() {
  for (;;) {
    std::size_t best = 0;
    std::uint64_t best_count = workers_[0]->outstanding_count().load(std::memory_order_acquire);
    for (std::size_t index = 1; index < workers_.size(); ++index) {
      const std::uint64_t count = workers_[index]->outstanding_count().load(std::memory_order_acquire);
      if (count < best_count) {
        best = index;
        best_count = count;
      }
    }
    // A count that moved since it was read means the choice may be stale: look again.
    if (workers_[best]->outstanding_count().compare_exchange_strong(best_count, best_count + 1,
                                                             std::memory_order_acq_rel)) {
      return Choice{best, JobCount(workers_[best]->outstanding_count())};
    }
  }
}

namespace {

// Kept in static storage and never destroyed: when the process ends with jobs still running
// (process.exit()), joining or freeing the workers from a static destructor would pull their
// state from under them.
union PoolStorage {
  PoolStorage() : pool(available_processors()) {}
  ~PoolStorage() {}
  WorkerPool pool;
};

}  // namespace

WorkerPool& pinned_worker_pool() {
  static PoolStorage storage;
  return storage.pool;
}

}  // namespace qel::async
