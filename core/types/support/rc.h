#pragma once

// Intrusive, non-atomic reference counting for values that never leave their thread.
//
// Values are shared far more often than they are copied (node outputs, contexts, traces), so a
// share must cost one increment. The count lives in the object and is a plain integer: a value and
// everything it refers to stay on the thread that made them; what crosses threads is JSON.
//
// Builds with assertions (NDEBUG not defined: the Debug and sanitizer builds) check that rule:
// each object remembers the thread that made it, and taking or dropping a reference to it (and
// reading or changing a shared container, see shared_container.h) on any other thread stops the
// process with "qel: internal fault: ... on a thread other than the one that made it". Such an
// access is a data race on the count, a fault of the calling code that no input can cause.
// Release builds carry neither the check nor the extra word.

#include <cstdint>
#include <utility>

#ifndef NDEBUG
#define QEL_OWNER_THREAD_CHECKS 1
#else
#define QEL_OWNER_THREAD_CHECKS 0
#endif

namespace qel::types {

namespace rc_detail {

#if QEL_OWNER_THREAD_CHECKS
// One token per live thread: the address of a thread-local object (no system call needed).
inline const void* this_thread_token() noexcept {
  static thread_local const char marker = 0;
  return &marker;
}
#endif

[[noreturn]] void report_foreign_thread(const char* what) noexcept;

}  // namespace rc_detail

class RcCounted {
 public:
  RcCounted(const RcCounted&) = delete;
  RcCounted& operator=(const RcCounted&) = delete;

  std::uint32_t reference_count() const noexcept { return references_; }

  // Stops the process when called on a thread other than the object's maker (checking builds
  // only; a no-op otherwise). `what` names the access in the report.
  void check_owner_thread([[maybe_unused]] const char* what) const noexcept {
#if QEL_OWNER_THREAD_CHECKS
    if (owner_ != rc_detail::this_thread_token()) [[unlikely]] {
      rc_detail::report_foreign_thread(what);
    }
#endif
  }

 protected:
  RcCounted() noexcept = default;
  ~RcCounted() = default;

 private:
  template <class T>
  friend class Rc;
  mutable std::uint32_t references_ = 0;
#if QEL_OWNER_THREAD_CHECKS
  const void* owner_ = rc_detail::this_thread_token();
#endif
};

// Owning handle to an RcCounted object. T is deleted through its own type, so a polymorphic T
// needs a virtual destructor. A moved-from or default handle is empty.
template <class T>
class Rc {
 public:
  constexpr Rc() noexcept = default;

  // Takes a fresh object (reference count 0) into shared ownership.
  static Rc adopt(T* fresh) noexcept { return Rc(fresh); }

  Rc(const Rc& other) noexcept : object_(other.object_) { retain(); }
  Rc(Rc&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}

  template <class U>
    requires std::is_convertible_v<U*, T*>
  Rc(Rc<U> other) noexcept : object_(other.release()) {}  // NOLINT: implicit upcast

  Rc& operator=(const Rc& other) noexcept {
    Rc(other).swap(*this);
    return *this;
  }
  Rc& operator=(Rc&& other) noexcept {
    Rc(std::move(other)).swap(*this);
    return *this;
  }
  ~Rc() { reset(); }

  void reset() noexcept {
    if (object_ != nullptr) object_->check_owner_thread("a reference dropped");
    if (object_ != nullptr && --object_->references_ == 0) {
      T* doomed = std::exchange(object_, nullptr);
      doomed->destroy_shared();
    }
    object_ = nullptr;
  }

  void swap(Rc& other) noexcept { std::swap(object_, other.object_); }

  T* get() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

  // True when this handle is the only owner: the object may then be taken over without copying.
  bool is_unique() const noexcept { return object_ != nullptr && object_->references_ == 1; }

  friend bool operator==(const Rc& a, const Rc& b) noexcept { return a.object_ == b.object_; }

  // Gives up ownership without releasing; used by the converting constructor only.
  T* release() noexcept { return std::exchange(object_, nullptr); }

 private:
  template <class U>
  friend class Rc;

  explicit Rc(T* fresh) noexcept : object_(fresh) { retain(); }
  void retain() const noexcept {
    if (object_ != nullptr) {
      object_->check_owner_thread("a reference taken");
      ++object_->references_;
    }
  }

  T* object_ = nullptr;
};

// Objects that are plain heap allocations get `destroy_shared` from this mix-in; types with their
// own storage layout (SharedText) provide their own.
template <class Derived>
class RcHeapObject : public RcCounted {
 public:
  template <class... Args>
  static Rc<Derived> make(Args&&... args) {
    return Rc<Derived>::adopt(new Derived(std::forward<Args>(args)...));
  }

  void destroy_shared() const noexcept { delete static_cast<const Derived*>(this); }

 protected:
  RcHeapObject() noexcept = default;
};

}  // namespace qel::types
