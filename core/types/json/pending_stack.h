#pragma once

// The stack on which a reader's builder keeps the elements and members of the containers still
// open, so that each container is allocated once, at its final size.
//
// A read grows it to the widest container of the document. Growing from nothing on every read
// moves each pending value again at every doubling and, past a few pages, has the allocator map
// and fault in fresh memory; so each thread keeps the storage of one emptied stack of each kind
// for its next read. Only storage is kept, never a value: the stack is emptied first, and a
// Variable never outlives its read in it. A read inside a read simply starts without the spare.

#include <cstddef>
#include <utility>
#include <vector>

namespace qel::types {

template <class T>
class PendingStack {
 public:
  PendingStack() noexcept : items_(std::exchange(spare(), {})) {}
  PendingStack(const PendingStack&) = delete;
  PendingStack& operator=(const PendingStack&) = delete;
  ~PendingStack() {
    items_.clear();
    if (items_.capacity() * sizeof(T) <= kept_bytes && items_.capacity() > spare().capacity()) {
      spare() = std::move(items_);
    }
  }

  std::vector<T>& operator*() noexcept { return items_; }
  std::vector<T>* operator->() noexcept { return &items_; }

 private:
  // Enough for containers of some thousands of members; a thread keeps at most this much per
  // kind of stack, and a wider document's stack is released as before.
  static constexpr std::size_t kept_bytes = std::size_t{256} << 10;

  static std::vector<T>& spare() noexcept {
    thread_local std::vector<T> kept;
    return kept;
  }

  std::vector<T> items_;
};

}  // namespace qel::types
