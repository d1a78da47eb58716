#pragma once

// One unit of a pinned worker's outstanding-job count (worker_pool.h), held by a job from the
// moment it is handed to the worker until it ends, however it ends.

#include <atomic>
#include <cstdint>
#include <utility>

namespace qel::async {

class JobCount {
 public:
  // Takes over a unit already added to `count`.
  explicit JobCount(std::atomic<std::uint64_t>& count) noexcept : count_(&count) {}
  // Adds a unit to `count` and holds it.
  static JobCount raise(std::atomic<std::uint64_t>& count) noexcept {
    count.fetch_add(1, std::memory_order_acq_rel);
    return JobCount(count);
  }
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

  bool counts_in(const std::atomic<std::uint64_t>& count) const noexcept {
    return count_ == &count;
  }

 private:
  void release() noexcept {
    if (count_ != nullptr) std::exchange(count_, nullptr)->fetch_sub(1, std::memory_order_acq_rel);
  }

  std::atomic<std::uint64_t>* count_;
};

}  // namespace qel::async
