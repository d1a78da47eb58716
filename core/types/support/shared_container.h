#pragma once

// A reference-counted container that may be changed in place by any of its holders.
//
// Holders see each other's changes, so access follows a reader/writer rule: any number of readers
// or exactly one writer at a time. The operations of the value layer take read access while they
// walk a container and write access only around the change they make, and never hold a writer
// while they walk other values (which may hold the same container, at any depth): so no value,
// however its containers are shared, makes two accesses meet. Meeting a container that is being
// changed is therefore a fault in the calling code, never an input condition, and it stops loudly.
//
// The guards (ReadAccess, WriteAccess) are scoped: they can be neither copied nor moved nor made
// with new, so a guard lives exactly as long as the block that took it. Code that suspends (the
// engine's coroutines) must end every such block before it suspends: a guard held across a
// co_await would leave the container locked while other code of the thread runs. C++ cannot keep
// a local out of a coroutine frame, so checking builds count the guards each thread holds:
// `container_guards_held()` must be 0 wherever an evaluation suspends, and the engine's awaiters
// check it.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/types/support/rc.h"
#include "core/types/support/stack_growth.h"

namespace qel::types {

[[noreturn]] void report_container_access_fault(const char* what) noexcept;

namespace rc_detail {
#if QEL_OWNER_THREAD_CHECKS
extern thread_local std::size_t container_guards_held;
#endif
inline void guard_taken() noexcept {
#if QEL_OWNER_THREAD_CHECKS
  ++container_guards_held;
#endif
}
inline void guard_released() noexcept {
#if QEL_OWNER_THREAD_CHECKS
  --container_guards_held;
#endif
}
}  // namespace rc_detail

// The read and write guards the calling thread holds now; always 0 in release builds.
inline std::size_t container_guards_held() noexcept {
#if QEL_OWNER_THREAD_CHECKS
  return rc_detail::container_guards_held;
#else
  return 0;
#endif
}

template <class T>
class SharedContainer final : public RcHeapObject<SharedContainer<T>> {
 public:
  class ReadAccess {
   public:
    explicit ReadAccess(const SharedContainer& owner) : owner_(&owner) {
      owner.check_owner_thread("read access to a container");
      if (owner.access_ < 0) {
        report_container_access_fault("read access to a container that is being changed");
      }
      ++owner.access_;
      rc_detail::guard_taken();
    }
    ReadAccess(ReadAccess&&) = delete;
    ReadAccess& operator=(ReadAccess&&) = delete;
    static void* operator new(std::size_t) = delete;
    ~ReadAccess() {
      --owner_->access_;
      rc_detail::guard_released();
    }

    const T& operator*() const noexcept { return owner_->value_; }
    const T* operator->() const noexcept { return &owner_->value_; }

   private:
    const SharedContainer* owner_;
  };

  class WriteAccess {
   public:
    explicit WriteAccess(SharedContainer& owner) : owner_(&owner) {
      owner.check_owner_thread("write access to a container");
      if (owner.access_ != 0) {
        report_container_access_fault("write access to a container that is in use");
      }
      owner.access_ = -1;
      rc_detail::guard_taken();
    }
    WriteAccess(WriteAccess&&) = delete;
    WriteAccess& operator=(WriteAccess&&) = delete;
    static void* operator new(std::size_t) = delete;
    ~WriteAccess() {
      owner_->access_ = 0;
      rc_detail::guard_released();
    }

    T& operator*() const noexcept { return owner_->value_; }
    T* operator->() const noexcept { return &owner_->value_; }

   private:
    SharedContainer* owner_;
  };

  SharedContainer() = default;
  explicit SharedContainer(T value) : value_(std::move(value)) {}

  // Tearing down a deeply nested value frees one container inside another; that recursion gets
  // the same stack growth as every other walk over values.
  void destroy_shared() const noexcept {
    with_stack_growth([this] { delete this; });
  }

  // Guaranteed copy elision hands the guard over without moving it: `const auto g = c->read();`.
  ReadAccess read() const { return ReadAccess(*this); }
  WriteAccess write() { return WriteAccess(*this); }

  // Takes the contents out of a container that has no other holder; the caller checked that.
  T take_unique() {
    WriteAccess access(*this);
    return std::move(value_);
  }

 private:
  T value_{};
  mutable std::int32_t access_ = 0;  // > 0: readers, -1: one writer
};

}  // namespace qel::types
