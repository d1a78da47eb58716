#include "core/expression/arena/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory_resource>
#include <unordered_map>

namespace qel::expression {
namespace {

TEST(Arena, AllocationsAreAlignedAndDistinct) {
  Arena arena;
  const char* text = static_cast<const char*>(arena.allocate_bytes(3, 1));
  for (std::size_t alignment : {1u, 2u, 4u, 8u, 16u}) {
    void* block = arena.allocate_bytes(24, alignment);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
    EXPECT_NE(block, text);
  }
}

TEST(Arena, CopiesTexts) {
  Arena arena;
  std::string original = "hello";
  const std::string_view copy = arena.copy_text(original);
  original[0] = 'j';
  EXPECT_EQ(copy, "hello");
  EXPECT_TRUE(arena.copy_text("").empty());
}

TEST(Arena, ResetKeepsTheLatestChunkAndReusesIt) {
  Arena arena;
  EXPECT_EQ(arena.chunk_count(), 0u);
  arena.reset();  // an arena that never allocated stays empty
  EXPECT_EQ(arena.chunk_count(), 0u);

  void* first = arena.allocate_bytes(16, 8);
  for (int i = 0; i < 1000; ++i) {
    arena.allocate_bytes(100, 8);
  }
  ASSERT_GT(arena.chunk_count(), 1u);
  arena.reset();
  EXPECT_EQ(arena.chunk_count(), 1u);
  const std::size_t kept = arena.reserved_bytes();

  // The kept chunk is empty again: the same amount fits without a new chunk.
  void* again = arena.allocate_bytes(16, 8);
  EXPECT_NE(again, nullptr);
  (void)first;
  for (std::size_t used = 16; used + 100 < kept / 2; used += 100) {
    arena.allocate_bytes(100, 8);
  }
  EXPECT_EQ(arena.chunk_count(), 1u);
}

TEST(Arena, LargeRequestsGetAChunkOfTheirOwn) {
  Arena arena;
  void* big = arena.allocate_bytes(10 * Arena::largest_growth_step, 16);
  EXPECT_NE(big, nullptr);
  EXPECT_GE(arena.reserved_bytes(), 10 * Arena::largest_growth_step);
}

TEST(Arena, MakeArrayValueInitialises) {
  Arena arena;
  auto numbers = arena.make_array<int>(100);
  ASSERT_EQ(numbers.size(), 100u);
  for (int value : numbers) {
    EXPECT_EQ(value, 0);
  }
  EXPECT_TRUE(arena.make_array<int>(0).empty());
}

TEST(ArenaVector, GrowsAndKeepsItsElements) {
  Arena arena;
  ArenaVector<int> values(arena);
  ArenaVector<int> interleaved(arena);
  for (int i = 0; i < 10000; ++i) {
    values.push_back(i);
    if (i % 7 == 0) {
      interleaved.push_back(-i);  // forces growth by copying instead of in place
    }
  }
  const auto finished = values.finish();
  ASSERT_EQ(finished.size(), 10000u);
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(finished[i], i);
  }
  EXPECT_EQ(interleaved.finish().size(), 1429u);
  EXPECT_EQ(interleaved.back(), -9996);
}

TEST(Arena, ServesAsAMemoryResource) {
  Arena arena;
  std::pmr::unordered_map<int, int> map(&arena);
  for (int i = 0; i < 1000; ++i) {
    map.emplace(i, i * i);
  }
  EXPECT_EQ(map.at(999), 998001);
}

}  // namespace
}  // namespace qel::expression
