#pragma once

// A reference-counted container that may be changed in place by any of its holders.
//
// Holders see each other's changes, so access follows a reader/writer rule: any number of readers
// or exactly one writer at a time. The operations of the value layer take read access while they
// walk a container and write access only around the change they make; meeting a container that is
// being changed is a fault in the calling code, never an input condition, so it stops loudly.

#include <cstdint>
#include <utility>

#include "core/types/support/rc.h"
#include "core/types/support/stack_growth.h"

namespace qel::types {

[[noreturn]] void report_container_access_fault(const char* what) noexcept;

template <class T>
class SharedContainer final : public RcHeapObject<SharedContainer<T>> {
 public:
  class ReadAccess {
   public:
    explicit ReadAccess(const SharedContainer& owner) : owner_(&owner) {
      if (owner.access_ < 0) {
        report_container_access_fault("read access to a container that is being changed");
      }
      ++owner.access_;
    }
    ReadAccess(const ReadAccess&) = delete;
    ReadAccess& operator=(const ReadAccess&) = delete;
    ~ReadAccess() { --owner_->access_; }

    const T& operator*() const noexcept { return owner_->value_; }
    const T* operator->() const noexcept { return &owner_->value_; }

   private:
    const SharedContainer* owner_;
  };

  class WriteAccess {
   public:
    explicit WriteAccess(SharedContainer& owner) : owner_(&owner) {
      if (owner.access_ != 0) {
        report_container_access_fault("write access to a container that is in use");
      }
      owner.access_ = -1;
    }
    WriteAccess(const WriteAccess&) = delete;
    WriteAccess& operator=(const WriteAccess&) = delete;
    ~WriteAccess() { owner_->access_ = 0; }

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
