#include "bindings/nodejs/src/binding/program_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::bindings {
namespace {

using expression::ParseFlavour;

TEST(ProgramCache, KeepsCompiledSourcesPerFlavourAndDropsTheOldestFirst) {
  ProgramCache cache(2, 1024);
  auto first = cache.program("1 + 1", ParseFlavour::Standard);
  ASSERT_TRUE(first.has_value());
  auto again = cache.program("1 + 1", ParseFlavour::Standard);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(first->get(), again->get());
  // The same text as a unary test is another Program.
  auto unary = cache.program("1 + 1", ParseFlavour::Unary);
  ASSERT_TRUE(unary.has_value());
  EXPECT_NE(unary->get(), first->get());
  EXPECT_EQ((*unary)->flavour(), ParseFlavour::Unary);
  EXPECT_EQ(cache.size(), 2u);

  // Using the standard one makes the unary one the oldest, so it goes when a third comes.
  ASSERT_TRUE(cache.program("1 + 1", ParseFlavour::Standard).has_value());
  ASSERT_TRUE(cache.program("2", ParseFlavour::Standard).has_value());
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.program("1 + 1", ParseFlavour::Standard)->get(), first->get());
  EXPECT_NE(cache.program("1 + 1", ParseFlavour::Unary)->get(), unary->get());
}

TEST(ProgramCache, BoundsTheSourceBytesAndKeepsNoFailure) {
  ProgramCache cache(100, 10);
  ASSERT_TRUE(cache.program("1 + 2 + 3", ParseFlavour::Standard).has_value());  // 9 bytes
  ASSERT_TRUE(cache.program("4 + 5", ParseFlavour::Standard).has_value());
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.source_bytes(), 5u);
  // Larger than the whole budget: compiled, not kept, and the kept one stays.
  ASSERT_TRUE(cache.program("1 + 2 + 3 + 4", ParseFlavour::Standard).has_value());
  EXPECT_EQ(cache.size(), 1u);

  for (int call = 0; call < 2; ++call) {
    auto failed = cache.program("1 +", ParseFlavour::Standard);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), expression::IsolateError::Kind::ParserError);
  }
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace qel::bindings
