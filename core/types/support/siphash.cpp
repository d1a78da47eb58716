/*
 * Computes a seeded 64-bit hash of a byte string and hands out seeds for maps. Text is absorbed in
 * eight-byte words with one round each, then a closing word is absorbed even for empty text, and
 * three more rounds finish the mix. Map seeds combine process-wide random values with a per-thread
 * offset, itself made with this hash, and a per-thread counter.
 */
#include "core/types/support/siphash.h"

#include <bit>
#include <cstring>
#include <random>

namespace qel::types {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() noexcept {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word) noexcept {
    v3 ^= word;
    round();
    v0 ^= word;
  }
};

// Copies through memcpy because the text may lie at any alignment; the swap gives big-endian
// machines the same word, and so the same hash.
std::uint64_t load_le64(const unsigned char* bytes) noexcept {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

HashSeed draw_process_seeds() {
  std::random_device source;
  auto draw64 = [&source] {
    // One draw yields an unsigned int, so two draws fill the upper and lower halves.
    return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
  };
  return HashSeed{draw64(), draw64()};
}

}  // namespace

std::uint64_t siphash13(HashSeed seed, std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  SipState state{seed.k0 ^ 0x736f6d6570736575ULL, seed.k1 ^ 0x646f72616e646f6dULL,
                 seed.k0 ^ 0x6c7967656e657261ULL, seed.k1 ^ 0x7465646279746573ULL};

  const std::size_t whole_words = length / 8;
  for (std::size_t i = 0; i < whole_words; ++i) {
    state.absorb(load_le64(bytes + i * 8));
  }
  // The top byte holds the length modulo 256 and the tail fills at most the seven bytes below, so
  // they never overlap. For "abcdefghi", one whole word is absorbed and this becomes
  // 0x0900000000000069.
  std::uint64_t last = static_cast<std::uint64_t>(length & 0xff) << 56;
  const std::size_t tail = length % 8;
  for (std::size_t i = 0; i < tail; ++i) {
    last |= static_cast<std::uint64_t>(bytes[whole_words * 8 + i]) << (8 * i);
  }
  state.absorb(last);

  state.v2 ^= 0xff;
  state.round();
  state.round();
  state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

HashSeed next_map_seed() noexcept {
  // The process-wide seeds are set once; each thread then steps its own counter so that no two
  // maps share a seed and map creation never contends across threads.
  static const HashSeed process_seeds = draw_process_seeds();
  thread_local std::uint64_t maps_made_here = 0;
  thread_local const std::uint64_t thread_offset = [] {
    const auto address = reinterpret_cast<std::uintptr_t>(&maps_made_here);
    return siphash13(process_seeds,
                     std::string_view(reinterpret_cast<const char*>(&address), sizeof address));
  }();
  // Stepped before use, so a thread's first map adds 1; only k0 changes between maps.
  ++maps_made_here;
  return HashSeed{process_seeds.k0 + thread_offset + maps_made_here, process_seeds.k1};
}

}  // namespace qel::types
