#include "core/http/signing_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace qel::http {
namespace {

TEST(SigningPoolTest, RunsEveryTaskWithNoMoreThreadsThanItHas) {
  constexpr std::size_t threads = 2;
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  std::atomic<int> done{0};
  {
    SigningPool pool(threads);
    std::vector<std::future<void>> finished;
    for (int i = 0; i < 8; ++i) {
      auto promise = std::make_shared<std::promise<void>>();
      finished.push_back(promise->get_future());
      pool.post([&, promise] {
        const int now = ++running;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Long enough for the other tasks to pile up behind the busy threads.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        --running;
        ++done;
        promise->set_value();
      });
    }
    for (auto& one : finished) one.wait();
  }
  EXPECT_EQ(done, 8);
  EXPECT_LE(most, static_cast<int>(threads));
}

// Going away (at the end of the process for the shared pool) waits for the signing in progress
// and drops the queued ones, so no thread outlives the pool.
TEST(SigningPoolTest, DestructionJoinsTheRunningTaskAndDropsQueuedOnes) {
  std::promise<void> started;
  std::atomic<bool> first_finished{false};
  std::atomic<bool> second_ran{false};
  {
    SigningPool pool(1);
    pool.post([&] {
      started.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      first_finished = true;
    });
    pool.post([&] { second_ran = true; });
    started.get_future().wait();
  }
  EXPECT_TRUE(first_finished);
  EXPECT_FALSE(second_ran);
}

}  // namespace
}  // namespace qel::http
