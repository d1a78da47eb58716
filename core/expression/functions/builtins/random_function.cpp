// rand: a uniform draw from 0 to n on the calling thread's generator.

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/random_generator.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

std::uint64_t split_mix(std::uint64_t& state) noexcept {
  std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15u);
  z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9u;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBu;
  return z ^ (z >> 31);
}

std::uint64_t rotate_left(std::uint64_t value, int count) noexcept {
  return (value << count) | (value >> (64 - count));
}

// The system's random source; when it cannot be read, the clock and the thread's identity still
// set each thread's generator apart.
std::uint64_t fresh_seed() noexcept {
  try {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ticks ^ std::hash<std::thread::id>{}(std::this_thread::get_id());
  }
}

}  // namespace

RandomGenerator::RandomGenerator(std::uint64_t seed) noexcept {
  // Spread the seed over the whole state; SplitMix64 never yields the all-zero state here.
  for (std::uint64_t& word : state_) {
    word = split_mix(seed);
  }
}

std::uint64_t RandomGenerator::next() noexcept {
  // xoshiro256**
  const std::uint64_t result = rotate_left(state_[1] * 5, 7) * 9;
  const std::uint64_t shifted = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= shifted;
  state_[3] = rotate_left(state_[3], 45);
  return result;
}

std::uint64_t RandomGenerator::up_to(std::uint64_t bound) noexcept {
  if (bound == UINT64_MAX) {
    return next();
  }
  // Lemire's multiply-and-reject: the high word of a 128-bit product is uniform once the low
  // word's biased zone is rejected.
  using Wide = unsigned __int128;
  const std::uint64_t range = bound + 1;
  Wide product = Wide{next()} * range;
  auto low = static_cast<std::uint64_t>(product);
  if (low < range) {
    const std::uint64_t threshold = (0 - range) % range;
    while (low < threshold) {
      product = Wide{next()} * range;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::uint64_t>(product >> 64);
}

RandomGenerator& RandomGenerator::for_this_thread() {
  thread_local RandomGenerator generator(fresh_seed());
  return generator;
}

namespace builtins {

FunctionResult rand(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const types::Decimal number, number_argument(arguments, 0));
  // Numbers become counts by rounding halves to even; a negative zero counts as zero.
  const types::Decimal bound = number.rounded(0, types::RoundingMode::HalfEven);
  const std::optional<std::uint64_t> upper =
      bound.is_zero() ? std::optional<std::uint64_t>(0) : bound.to_uint64();
  if (!upper || *upper > static_cast<std::uint64_t>(INT64_MAX)) {
    return failure("Invalid upper range");
  }
  return types::Variable(
      types::Decimal::from_uint64(RandomGenerator::for_this_thread().up_to(*upper)));
}

}  // namespace builtins

}  // namespace qel::expression
