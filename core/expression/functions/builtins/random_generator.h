#pragma once

// The fast, non-cryptographic generator behind rand: xoshiro256**, one per thread, seeded from
// the system's random source on the thread's first draw. Draws are not reproducible and no seed
// can be set from an expression.

#include <array>
#include <cstdint>

namespace qel::expression {

class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint64_t seed) noexcept;

  std::uint64_t next() noexcept;
  // Uniform from 0 to `bound` inclusive, without modulo bias.
  std::uint64_t up_to(std::uint64_t bound) noexcept;

  static RandomGenerator& for_this_thread();

 private:
  std::array<std::uint64_t, 4> state_{};
};

}  // namespace qel::expression
