#pragma once

// Wake-ups that a thread handing over a job leaves to a worker that is awake anyway.
//
// Waking a sleeping thread costs the waker a system call and the kernel's wake-up of the other
// thread, several microseconds on a loaded machine. When the JavaScript thread hands jobs to
// sleeping workers, that cost lands on the one thread every evaluation passes through; a worker
// that is spinning (looking for work before it sleeps) has time to spare. So the handing thread
// posts the request here when some worker is spinning, and a spinning worker carries it out.
//
// The handing thread posts the request and then counts the spinning workers; a worker stops
// spinning, uncounts itself and then takes the requests. Of the two, at least one sees the
// other's step (all are sequentially consistent), so a request is never left with nobody to
// carry it out: when no worker is counted as spinning, the handing thread wakes the worker
// itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qel::async {

class WakeBoard {
 public:
  explicit WakeBoard(std::size_t workers);

  // Handing side: asks for `worker` to be woken; false when no worker is spinning to do it,
  // and the caller must wake it (the request may still be carried out as well).
  bool leave_request(std::size_t worker) noexcept;

  // Worker side, around a spin.
  void start_spinning() noexcept { spinning_.fetch_add(1, std::memory_order_seq_cst); }
  void stop_spinning() noexcept { spinning_.fetch_sub(1, std::memory_order_seq_cst); }

  bool has_requests() const noexcept;
  // Calls wake(index) for every request left so far, each once, and clears them.
  template <class Wake>
  void take_requests(Wake wake) {
    for (std::size_t word = 0; word < words_; ++word) {
      std::uint64_t bits = requests_[word].exchange(0, std::memory_order_seq_cst);
      while (bits != 0) {
        const int bit = __builtin_ctzll(bits);
        bits &= bits - 1;
        wake(word * 64 + static_cast<std::size_t>(bit));
      }
    }
  }

 private:
  std::size_t words_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> requests_;
  std::atomic<std::size_t> spinning_{0};
};

}  // namespace qel::async
