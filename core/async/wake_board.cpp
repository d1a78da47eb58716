#include "core/async/wake_board.h"

namespace qel::async {

WakeBoard::WakeBoard(std::size_t workers)
    : words_((workers + 63) / 64),
      requests_(std::make_unique<std::atomic<std::uint64_t>[]>(words_)) {}

bool WakeBoard::leave_request(std::size_t worker) noexcept {
  requests_[worker / 64].fetch_or(std::uint64_t{1} << (worker % 64), std::memory_order_seq_cst);
  return spinning_.load(std::memory_order_seq_cst) > 0;
}

bool WakeBoard::has_requests() const noexcept {
  for (std::size_t word = 0; word < words_; ++word) {
    if (requests_[word].load(std::memory_order_relaxed) != 0) return true;
  }
  return false;
}

}  // namespace qel::async
