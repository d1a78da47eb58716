#pragma once

// The time limit of a function node's JavaScript: the engine asks the handler from time to time
// while code runs, and the code is interrupted once the time since the node's run started is
// strictly greater than the limit, or once a stop is requested on the evaluation's stop token
// (nobody waits for its result any more). Waiting is never interrupted; only JavaScript that
// runs after the limit has passed or the stop was requested.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <utility>

namespace qel::js {

class FunctionInterruptHandler {
 public:
  using Clock = std::chrono::steady_clock;
  using ReadClock = Clock::time_point (*)();

  // `read_clock` is the monotonic clock; tests hand in their own.
  FunctionInterruptHandler(Clock::time_point start, std::uint64_t limit_millis,
                           ReadClock read_clock = &Clock::now) noexcept
      : start_(start), limit_(limit_of(limit_millis)), read_clock_(read_clock) {}
  FunctionInterruptHandler(Clock::time_point start, std::uint64_t limit_millis,
                           std::stop_token stop) noexcept
      : start_(start), limit_(limit_of(limit_millis)), read_clock_(&Clock::now),
        stop_(std::move(stop)) {}

  // One clock reading, no allocation. A reading before the start (a clock that went backwards)
  // never interrupts; an elapsed time equal to the limit does not either.
  bool operator()() const noexcept {
    if (stop_.stop_requested()) return true;
    const Clock::time_point now = read_clock_();
    if (now < start_) return false;
    return now - start_ > limit_;
  }

 private:
  // Whole seconds and the remaining nanoseconds, as the limit is written; a limit beyond what
  // the clock's duration holds never interrupts rather than wrapping around.
  static Clock::duration limit_of(std::uint64_t millis) noexcept {
    constexpr std::uint64_t max_millis = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max()).count());
    if (millis >= max_millis) return Clock::duration::max();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(millis / 1000) +
                                                       std::chrono::nanoseconds((millis % 1000) * 1'000'000));
  }

  Clock::time_point start_;
  Clock::duration limit_;
  ReadClock read_clock_;
  std::stop_token stop_;
};

}  // namespace qel::js
