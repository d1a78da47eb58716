#pragma once

// AttachedPlan: what the engine derives from one document (its graph, its validation, every
// node's compiled texts), made once and kept with the document, so that every evaluation of
// the same document on any thread shares one plan however it reached the document. This layer
// lies below the engine and never reads the plan; it only owns it, so the plan may refer to the
// document without keeping it alive (no cycle). A copied or assigned document is another
// document: it starts without a plan.

#include <atomic>
#include <memory>
#include <mutex>

namespace qel::types {

class AttachedPlan {
 public:
  AttachedPlan() = default;
  AttachedPlan(const AttachedPlan&) noexcept {}
  AttachedPlan& operator=(const AttachedPlan&) noexcept {
    std::scoped_lock lock(mutex_);
    ready_.store(nullptr, std::memory_order_release);
    owner_.reset();
    return *this;
  }

  // The plan, made by `make` (returning a std::unique_ptr<const Plan>) on the first call; later
  // calls, on any thread, get the same one without taking the lock. One document holds plans of
  // one type only.
  template <class Plan, class Make>
  const Plan& get_or_make(Make&& make) const {
    if (const void* ready = ready_.load(std::memory_order_acquire)) {
      return *static_cast<const Plan*>(ready);
    }
    std::scoped_lock lock(mutex_);
    if (const void* ready = ready_.load(std::memory_order_relaxed)) {
      return *static_cast<const Plan*>(ready);
    }
    std::shared_ptr<const Plan> made(std::forward<Make>(make)());
    const Plan* plan = made.get();
    owner_ = std::move(made);
    ready_.store(plan, std::memory_order_release);
    return *plan;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const void> owner_;  // written once, under the lock
  mutable std::atomic<const void*> ready_{nullptr};
};

}  // namespace qel::types
