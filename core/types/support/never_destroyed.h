#pragma once

// A value that is built once and never destroyed: the process-wide state that the runtime's
// threads read. When the process ends while they still run (process.exit(), an uncaught
// exception), the main thread runs the static destructors; state torn down then would be freed
// under a thread that is still reading it. Held in a NeverDestroyed, it outlives every thread.
//
//   const Tables& tables() {
//     static const NeverDestroyed<Tables> tables(build_tables());
//     return *tables;
//   }
//
// What it owns is still reachable from static storage at exit, so leak checkers do not report it.

#include <utility>

namespace qel::types {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) : value_(std::forward<Args>(args)...) {}
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;
  // Leaves value_ alone on purpose.
  ~NeverDestroyed() {}

  T& operator*() noexcept { return value_; }
  const T& operator*() const noexcept { return value_; }
  T* operator->() noexcept { return &value_; }
  const T* operator->() const noexcept { return &value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace qel::types
