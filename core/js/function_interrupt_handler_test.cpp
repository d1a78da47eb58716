#include "core/js/function_interrupt_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <thread>

#include "core/js/quickjs_test_support.h"

namespace qel::js {
namespace {

using Clock = FunctionInterruptHandler::Clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The reading the test clock gives: start + the offset of the row.
Clock::time_point test_start() { return Clock::time_point(std::chrono::hours(1)); }
Clock::duration test_offset{};
Clock::time_point test_clock() { return test_start() + test_offset; }

TEST(FunctionInterruptHandler, InterruptsOnlyStrictlyAfterTheLimit) {
  struct Case {
    std::uint64_t limit_millis;
    Clock::duration elapsed;
    bool interrupts;
  };
  const Case cases[] = {
      {0, nanoseconds(0), false},
      {0, nanoseconds(1), true},
      {5000, milliseconds(5000), false},
      {5000, milliseconds(5000) + nanoseconds(1), true},
      {1500, milliseconds(1499), false},
      {1500, milliseconds(1501), true},
      // The clock went backwards: never interrupts.
      {0, -nanoseconds(1), false},
      {0, -std::chrono::seconds(10), false},
      // A limit beyond the clock's range never interrupts.
      {std::numeric_limits<std::uint64_t>::max(), std::chrono::hours(24 * 365 * 100), false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.limit_millis);
    test_offset = row.elapsed;
    const FunctionInterruptHandler handler(test_start(), row.limit_millis, &test_clock);
    EXPECT_EQ(handler(), row.interrupts);
  }
}

// A stop requested on the evaluation's token interrupts whatever the time limit says.
TEST(FunctionInterruptHandler, InterruptsOnceAStopIsRequested) {
  std::stop_source stop;
  const FunctionInterruptHandler handler(Clock::now(), std::numeric_limits<std::uint64_t>::max(),
                                         stop.get_token());
  EXPECT_FALSE(handler());
  stop.request_stop();
  EXPECT_TRUE(handler());
}

class InterruptedRuntime : public testing::JsFixture {};

TEST_F(InterruptedRuntime, ZeroLimitInterruptsRunningCode) {
  runtime().set_interrupt_handler(FunctionInterruptHandler(Clock::now() - milliseconds(1), 0));
  const JsValue result = eval("for (;;) {}");
  ASSERT_TRUE(result.is_exception());
  EXPECT_EQ(pending_message(), "interrupted");
}

TEST_F(InterruptedRuntime, AStopFromAnotherThreadInterruptsRunningCode) {
  std::stop_source stop;
  runtime().set_interrupt_handler(
      FunctionInterruptHandler(Clock::now(), std::numeric_limits<std::uint64_t>::max(),
                               stop.get_token()));
  std::thread stopper([&stop] {
    std::this_thread::sleep_for(milliseconds(20));
    stop.request_stop();
  });
  const JsValue result = eval("for (;;) {}");
  stopper.join();
  ASSERT_TRUE(result.is_exception());
  EXPECT_EQ(pending_message(), "interrupted");
}

TEST_F(InterruptedRuntime, GenerousLimitLetsCodeFinish) {
  runtime().set_interrupt_handler(FunctionInterruptHandler(Clock::now(), 60'000));
  const JsValue result = eval("let n = 0; for (let i = 0; i < 100000; i++) n += i; n");
  EXPECT_FALSE(result.is_exception());
}

}  // namespace
}  // namespace qel::js
