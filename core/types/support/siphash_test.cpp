/*
 * Checks the hash against fixed values, then its dependence on seed and length, then the
 * uniqueness of map seeds. The uniqueness checks collect results in a set, where a failed insert
 * reveals a repeat. Seeds made on a second thread are gathered in a vector and compared only after
 * that thread has been joined.
 */
#include "core/types/support/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qel::types {
namespace {

// Reference values from an independent SipHash-1-3 implementation. The messages cover a tail of
// one byte, a tail of seven, whole words only, a word and one byte, and several words.
TEST(SipHash, MatchesReferenceValues) {
  constexpr HashSeed zero{0, 0};
  constexpr HashSeed keyed{0x25556dc46dc3dca0ULL, 0xfc3ee4dbd06f6c90ULL};
  // Seventeen bytes: two whole words and a tail of one.
  const std::string counting =
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11";
  struct Case {
    std::string_view message;
    std::uint64_t with_zero_seed;
    std::uint64_t with_keyed_seed;
  } cases[] = {
      {"a", 0x407448d2b89b1813ULL, 0x83a33d688c5cf68fULL},
      {"abcdefg", 0x6db12aae9070f506ULL, 0x555571eeff658e40ULL},
      {"abcdefgh", 0x3f7b849c0b8e35eaULL, 0x17059dcb47eb5a21ULL},
      {"abcdefghi", 0xf89b34a3d11eb6e5ULL, 0xa92684ee643fd89aULL},
      {"key of sixteen b", 0x235d601ca73b02fbULL, 0xccb805b041f47e8eULL},
      {"a longer key, past two words!", 0x194eb93a8a8868d0ULL, 0x8e95b2a9baed1369ULL},
      {counting, 0x85e152444239b234ULL, 0x7081b06f2d938a69ULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(siphash13(zero, c.message), c.with_zero_seed) << c.message;
    EXPECT_EQ(siphash13(keyed, c.message), c.with_keyed_seed) << c.message;
  }
}

TEST(SipHash, DeterministicPerSeedAndDifferentAcrossSeeds) {
  const HashSeed first{1, 2};
  // Differs from the first seed only in k1, and the third differs only in k0, so ignoring either
  // half of the seed would fail the test.
  const HashSeed second{1, 3};
  const HashSeed third{2, 2};
  for (const std::string_view text : {"", "x", "object key", "a much longer key of many words"}) {
    EXPECT_EQ(siphash13(first, text), siphash13(first, text)) << text;
    EXPECT_NE(siphash13(first, text), siphash13(second, text)) << text;
    EXPECT_NE(siphash13(first, text), siphash13(third, text)) << text;
  }
}

TEST(SipHash, LengthTakesPartInTheHash) {
  // Trailing zero bytes change only the length, which the last word carries.
  std::set<std::uint64_t> seen;
  std::string text;
  // Lengths 0 to 24 pass through every tail size with zero to three whole words. At length 8, for
  // example, the hash absorbs a zero word and then a last word with 8 in its top byte.
  for (int length = 0; length <= 24; ++length) {
    EXPECT_TRUE(seen.insert(siphash13(HashSeed{7, 9}, text)).second) << "length " << length;
    text.push_back('\0');
  }
}

TEST(SipHash, EveryMapSeedIsNew) {
  std::set<std::pair<std::uint64_t, std::uint64_t>> seeds;
  for (int i = 0; i < 1000; ++i) {
    const HashSeed seed = next_map_seed();
    EXPECT_TRUE(seeds.emplace(seed.k0, seed.k1).second);
  }
  // Sized up front so the other thread only assigns to existing elements; the set itself is
  // touched by this thread alone.
  std::vector<HashSeed> from_other_thread(1000);
  std::thread([&] {
    for (HashSeed& seed : from_other_thread) {
      seed = next_map_seed();
    }
  }).join();
  // Checked against the first thread's 1000 seeds as well as each other, so all 2000 pairs must
  // differ.
  for (const HashSeed& seed : from_other_thread) {
    EXPECT_TRUE(seeds.emplace(seed.k0, seed.k1).second);
  }
}

}  // namespace
}  // namespace qel::types
