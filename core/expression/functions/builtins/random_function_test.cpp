/*
 * Checks rand as a builtin and the generator beneath it. Draws through rand cannot be repeated, so
 * those tests use bounds with a single possible answer or look only at which values turn up, while
 * the even spread is measured on a generator with a fixed seed.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <thread>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/random_generator.h"

namespace qel::expression {
namespace {

using testing::call;
using testing::CallCase;
using testing::run_cases;

TEST(Rand, RefusesBadUpperBounds) {
  // The bound is rounded half to even before it is judged: 0.5 and -0.4 become 0, which leaves 0
  // as the only draw, but -0.6 becomes -1 and is refused. 9223372036854775808 is 2^63, one above
  // the largest bound accepted.
  const CallCase cases[] = {
      {"rand", builtins::rand, "[0]", "0"},
      {"rand", builtins::rand, "[0.5]", "0"},
      {"rand", builtins::rand, "[-0.4]", "0"},
      {"rand", builtins::rand, "[-1]", "error: Invalid upper range"},
      {"rand", builtins::rand, "[-0.6]", "error: Invalid upper range"},
      {"rand", builtins::rand, "[9223372036854775808]", "error: Invalid upper range"},
      {"rand", builtins::rand, R"j(["5"])j", "error: Argument on 0 is not a number"},
      {"rand", builtins::rand, "[]", "error: Argument on 0 position is not a valid number"},
  };
  run_cases(cases);
  // A negative zero counts as zero.
  const types::Variable negative_zero(types::Decimal::from_parts(0, 0, true).value());
  EXPECT_EQ(call(builtins::rand, {negative_zero}), "0");
}

TEST(Rand, DrawsEveryValueOfTheRoundedRange) {
  // 2.5 rounds half to even, to 2: the draws are 0, 1 and 2.
  std::set<std::string> seen;
  // With three equally likely values, the chance that 300 draws miss one is below one in 10^50.
  for (int i = 0; i < 300; ++i) {
    seen.insert(call(builtins::rand, "[2.5]"));
  }
  EXPECT_EQ(seen, (std::set<std::string>{"0", "1", "2"}));
  const std::string largest = call(builtins::rand, "[9223372036854775807]");
  EXPECT_EQ(largest.find_first_not_of("0123456789"), std::string::npos) << largest;
}

TEST(RandomGenerator, UniformWithoutBias) {
  // The fixed seed makes the counts the same on every run. Each should be 10,000, give or take
  // 1,000.
  RandomGenerator generator(42);
  std::array<int, 3> counts{};
  constexpr int draws = 30'000;
  for (int i = 0; i < draws; ++i) {
    const std::uint64_t value = generator.up_to(2);
    ASSERT_LE(value, 2u);
    ++counts[value];
  }
  for (const int count : counts) {
    EXPECT_NEAR(count, draws / 3, draws / 30);
  }
  // Both ends of the bound: 0 leaves one possible value, and UINT64_MAX takes its own path because
  // adding one to it would wrap to zero.
  EXPECT_LE(generator.up_to(0), 0u);
  (void)generator.up_to(UINT64_MAX);
}

TEST(RandomGenerator, EachThreadHasItsOwn) {
  const RandomGenerator* here = &RandomGenerator::for_this_thread();
  const RandomGenerator* there = nullptr;
  // The join makes the write to there visible here. That thread's generator is gone by then, so
  // the pointer may only be compared, not followed.
  std::thread([&] { there = &RandomGenerator::for_this_thread(); }).join();
  EXPECT_NE(here, there);
}

}  // namespace
}  // namespace qel::expression
