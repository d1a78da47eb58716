#include "core/async/oneshot.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qel::async {
namespace {

using Received = std::expected<std::string, ChannelError>;

struct Observed {
  std::optional<Received> received;
  std::thread::id resumed_on;
};

asio::awaitable<void> receive_into(OneShotReceiver<std::string> receiver, Observed& observed) {
  observed.received = co_await receiver.receive();
  observed.resumed_on = std::this_thread::get_id();
}

// A sender handed to another thread, which answers (or drops it) after a pause, while the
// receiving coroutine waits on an io_context run by this thread.
struct SenderThreadCase {
  const char* name;
  bool sends;
  Received expected;
};

class SenderOnAnotherThread : public ::testing::TestWithParam<SenderThreadCase> {};

TEST_P(SenderOnAnotherThread, CompletesOnTheReceiversThread) {
  const SenderThreadCase& row = GetParam();
  asio::io_context context;
  asio::thread_pool other(1);
  auto [sender, receiver] = make_oneshot<std::string>();
  Observed observed;
  asio::co_spawn(context, receive_into(std::move(receiver), observed), asio::detached);
  asio::post(other, [sender = std::move(sender), sends = row.sends]() mutable {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (sends) sender.send("answer");
  });
  // run() must not return while the receiver waits: its executor counts as busy.
  context.run();
  other.join();
  ASSERT_TRUE(observed.received.has_value()) << row.name;
  EXPECT_EQ(*observed.received, row.expected) << row.name;
  EXPECT_EQ(observed.resumed_on, std::this_thread::get_id()) << row.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SenderOnAnotherThread,
    ::testing::Values(SenderThreadCase{"sent", true, Received("answer")},
                      SenderThreadCase{"dropped", false,
                                       Received(std::unexpected(ChannelError::Closed))}));

// The way an adapter hands work to a thread of its own: the coroutine posts what the work needs
// (owned data only) with the sender, the other thread makes the answer from it, and the
// coroutine goes on with the answer on its own thread.
TEST(OneShot, AnswersWorkHandedToAnotherThread) {
  asio::io_context context;
  asio::thread_pool other(1);
  std::optional<std::string> answered;
  std::thread::id answered_on;
  std::thread::id resumed_on;
  auto ask = [&](std::string request) -> asio::awaitable<void> {
    auto [sender, receiver] = make_oneshot<std::string>();
    asio::post(other, [&answered_on, request = std::move(request),
                       sender = std::move(sender)]() mutable {
      answered_on = std::this_thread::get_id();
      sender.send(R"({"input":)" + request + "}");
    });
    auto answer = co_await receiver.receive();
    if (answer) answered = std::move(*answer);
    resumed_on = std::this_thread::get_id();
  };
  asio::co_spawn(context, ask(R"({"in":1})"), asio::detached);
  context.run();
  other.join();
  EXPECT_EQ(answered, R"({"input":{"in":1}})");
  EXPECT_NE(answered_on, std::this_thread::get_id());
  EXPECT_EQ(resumed_on, std::this_thread::get_id());
}

TEST(OneShot, ClosedChannelReadsAsChannelClosed) {
  EXPECT_EQ(channel_error_text(ChannelError::Closed), "channel closed");
}

// A value that is already there still resumes the receiver through its executor: a handler
// posted before the receive runs before the receiver continues.
TEST(OneShot, ReadyValueIsPostedNotResumedInline) {
  asio::io_context context;
  bool earlier_handler_ran = false;
  bool ran_before_resume = false;
  auto body = [&]() -> asio::awaitable<void> {
    auto channel = make_oneshot<int>();
    channel.first.send(7);
    asio::post(context, [&] { earlier_handler_ran = true; });
    const auto value = co_await channel.second.receive();
    ran_before_resume = earlier_handler_ran;
    EXPECT_EQ(value, 7);
  };
  asio::co_spawn(context, body(), asio::detached);
  context.run();
  EXPECT_TRUE(ran_before_resume);
}

TEST(OneShot, SecondReceiveAndLateSendsAreHarmless) {
  asio::io_context context;
  std::optional<std::expected<std::unique_ptr<int>, ChannelError>> first;
  std::optional<std::expected<std::unique_ptr<int>, ChannelError>> second;
  auto body = [&]() -> asio::awaitable<void> {
    auto channel = make_oneshot<std::unique_ptr<int>>();
    channel.first.send(std::make_unique<int>(3));
    channel.first.send(std::make_unique<int>(4));  // spent: ignored
    EXPECT_TRUE(channel.first.is_spent());
    first = co_await channel.second.receive();
    second = co_await channel.second.receive();
  };
  asio::co_spawn(context, body(), asio::detached);
  context.run();
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ(*first->value(), 3);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, std::unexpected(ChannelError::Closed));
}

// Two coroutines on one context: while one waits for an answer from another thread, the other
// runs to its end.
TEST(OneShot, AWaitingReceiverDoesNotBlockItsContext) {
  asio::io_context context;
  asio::thread_pool other(1);
  auto channel = make_oneshot<std::string>();
  OneShotSender<std::string>& sender = channel.first;
  std::vector<std::string> finished;
  auto waiting = [&](OneShotReceiver<std::string> from) -> asio::awaitable<void> {
    auto answer = co_await from.receive();
    finished.push_back("waiting:" + answer.value_or("closed"));
  };
  auto quick = [&]() -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(1));
    co_await timer.async_wait(asio::use_awaitable);
    finished.push_back("quick");
    asio::post(other, [sender = std::make_shared<OneShotSender<std::string>>(std::move(sender))] {
      sender->send("late");
    });
  };
  asio::co_spawn(context, waiting(std::move(channel.second)), asio::detached);
  asio::co_spawn(context, quick(), asio::detached);
  context.run();
  other.join();
  EXPECT_EQ(finished, (std::vector<std::string>{"quick", "waiting:late"}));
}

}  // namespace
}  // namespace qel::async
