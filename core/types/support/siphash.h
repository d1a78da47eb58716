#pragma once

// SipHash-1-3: a keyed hash, so that keys crafted by whoever writes a decision's input cannot be
// chosen to collide in the object maps.

#include <cstdint>
#include <string_view>

namespace qel::types {

struct HashSeed {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

std::uint64_t siphash13(HashSeed seed, std::string_view bytes) noexcept;

// A seed for one new map: derived from process-wide random seeds drawn once from the system's
// random source, and distinct for every map made on a thread.
HashSeed next_map_seed() noexcept;

}  // namespace qel::types
