#include "core/types/support/stack_growth.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/types/limits.h"

namespace qel::types {
namespace {

// One level of a deep walk with a frame that the compiler has to keep: a buffer that is filled
// before the next level and read after it returns.
std::uint64_t descend(std::uint32_t levels_left) {
  return with_stack_growth([levels_left]() -> std::uint64_t {
    if (levels_left == 0) {
      return 0;
    }
    std::array<volatile std::uint64_t, 16> frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) {
      frame[i] = levels_left + i;
    }
    const std::uint64_t below = descend(levels_left - 1);
    std::uint64_t own = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      own += frame[i] - i;
    }
    return below + own / frame.size();
  });
}

// Sum of 1..n, what descend(n) must give.
std::uint64_t triangle(std::uint64_t n) { return n * (n + 1) / 2; }

constexpr std::uint32_t deep = 1'000'000;

// Runs `work` on a pthread whose whole stack is `stack_size` bytes.
void run_on_thread_with_stack(std::size_t stack_size, std::function<void()> work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_size), 0);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attributes);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

TEST(StackGrowth, DeepRecursionOnTheMainThread) {
  EXPECT_EQ(descend(deep), triangle(deep));
  // A second walk reuses the addresses of the segments the first one gave back.
  EXPECT_EQ(descend(deep), triangle(deep));
}

TEST(StackGrowth, DeepRecursionOnASmallThreadStack) {
  std::uint64_t result = 0;
  std::size_t remaining_at_start = 0;
  run_on_thread_with_stack(256 * 1024, [&] {
    remaining_at_start = remaining_stack();
    result = descend(deep);
  });
  EXPECT_EQ(result, triangle(deep));
  EXPECT_LE(remaining_at_start, 256u * 1024u);
  EXPECT_GT(remaining_at_start, 0u);
}

TEST(StackGrowth, ThreadStackSmallerThanTheRedZone) {
  std::uint64_t result = 0;
  run_on_thread_with_stack(64 * 1024, [&] { result = descend(10'000); });
  EXPECT_EQ(result, triangle(10'000));
}

TEST(StackGrowth, ThreadsKeepTheirOwnLimits) {
  // Segments given back by one thread are mapped again by others, at other offsets.
  EXPECT_EQ(descend(deep), triangle(deep));
  constexpr std::uint32_t levels = 200'000;
  std::vector<std::uint64_t> results(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back(
        [&results, i] { results[i] = descend(levels + static_cast<std::uint32_t>(i)); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i], triangle(levels + i)) << "thread " << i;
  }
}

// Sinks into the red zone with plain recursion (no growth), then runs `at_bottom` there: every
// with_stack_growth call made by it has to move to a fresh segment.
template <class AtBottom>
void in_red_zone(AtBottom& at_bottom) {
  std::array<volatile char, 256> frame{};
  frame[0] = 1;
  if (remaining_stack() > limits::stack_red_zone / 2) {
    in_red_zone(at_bottom);
  } else {
    at_bottom();
  }
  frame[1] = frame[0];
}

bool on_fresh_segment() { return remaining_stack() > limits::stack_segment_size - 64 * 1024; }

TEST(StackGrowth, RemainingStackFollowsTheSegments) {
  const std::size_t at_top = remaining_stack();
  std::size_t in_zone = 0;
  std::size_t on_segment = 0;
  std::size_t back = 0;
  auto measure = [&] {
    in_zone = remaining_stack();
    on_segment = with_stack_growth([] { return remaining_stack(); });
    back = remaining_stack();
  };
  in_red_zone(measure);
  EXPECT_LE(in_zone, limits::stack_red_zone / 2);
  EXPECT_GT(on_segment, limits::stack_segment_size - 64 * 1024);
  EXPECT_LE(on_segment, limits::stack_segment_size);
  EXPECT_EQ(back, in_zone);
  EXPECT_EQ(remaining_stack(), at_top);
}

TEST(StackGrowth, ShallowWorkStaysOnTheCurrentStack) {
  const std::size_t outside = remaining_stack();
  const std::size_t inside = with_stack_growth([] { return remaining_stack(); });
  EXPECT_LE(inside, outside);  // equal when the work is inlined into the caller's frame
  EXPECT_GT(inside, outside - 4096);
}

TEST(StackGrowth, HeadroomMovesToASegmentOnlyWhenTooLittleIsLeft) {
  constexpr std::size_t headroom = 1024 * 1024;
  const std::size_t outside = remaining_stack();
  ASSERT_GT(outside, 2 * headroom);  // the test's own thread has the usual 8 MiB
  EXPECT_GT(with_stack_headroom(headroom, [] { return remaining_stack(); }), outside - 4096);

  std::size_t in_zone_headroom = 0;
  auto measure = [&] {
    in_zone_headroom = with_stack_headroom(headroom, [] { return remaining_stack(); });
  };
  in_red_zone(measure);
  EXPECT_GE(in_zone_headroom, headroom);
  EXPECT_LE(in_zone_headroom, limits::stack_segment_size);
}

TEST(StackGrowth, ResultsOfEveryKindComeBackFromASegment) {
  int target = 7;
  std::unique_ptr<int> moved_out;
  std::string text;
  bool ran_void = false;
  auto at_bottom = [&] {
    int& reference = with_stack_growth([&]() -> int& {
      EXPECT_TRUE(on_fresh_segment());
      return target;
    });
    EXPECT_EQ(&reference, &target);
    moved_out = with_stack_growth([] {
      EXPECT_TRUE(on_fresh_segment());
      return std::make_unique<int>(42);
    });
    with_stack_growth([&] { ran_void = on_fresh_segment(); });
    text = with_stack_growth([] { return std::string(1000, 'x'); });
  };
  in_red_zone(at_bottom);
  ASSERT_NE(moved_out, nullptr);
  EXPECT_EQ(*moved_out, 42);
  EXPECT_TRUE(ran_void);
  EXPECT_EQ(text, std::string(1000, 'x'));
}

// Like descend, but throws at the bottom, many segments down.
std::uint64_t descend_and_throw(std::uint32_t levels_left) {
  return with_stack_growth([levels_left]() -> std::uint64_t {
    std::array<volatile std::uint64_t, 16> frame{};
    frame[0] = levels_left;
    if (levels_left == 0) {
      throw std::runtime_error("deep failure");
    }
    return descend_and_throw(levels_left - 1) + frame[0];
  });
}

TEST(StackGrowth, ExceptionsReachTheCallerThroughEverySegment) {
  const std::size_t before = remaining_stack();
  try {
    descend_and_throw(200'000);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "deep failure");
  }
  EXPECT_EQ(remaining_stack(), before);

  bool caught_in_zone = false;
  auto throw_from_segment = [&] {
    try {
      with_stack_growth([] { throw std::runtime_error("from a segment"); });
    } catch (const std::runtime_error& error) {
      caught_in_zone = std::string(error.what()) == "from a segment";
    }
  };
  in_red_zone(throw_from_segment);
  EXPECT_TRUE(caught_in_zone);
  // The limit was restored: deep walks still work afterwards.
  EXPECT_EQ(descend(deep), triangle(deep));
}

}  // namespace
}  // namespace qel::types
