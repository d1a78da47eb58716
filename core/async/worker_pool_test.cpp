#include "core/async/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/async/oneshot.h"
#include "core/async/wake_board.h"

namespace qel::async {
namespace {

// Waits until the condition holds; false when it is still false after a minute (far beyond what
// the slowest build needs), so that a lost job fails its test instead of hanging it.
template <class Condition>
[[nodiscard]] bool wait_until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::uint64_t total_outstanding(WorkerPool& pool) {
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < pool.size(); ++index) total += pool.worker(index).outstanding();
  return total;
}

// Each step takes or gives back a slot; the choice must be the least-loaded worker, the first
// one on ties.
TEST(WorkerPool, ChoosesTheLeastLoadedWorkerFirstOnTies) {
  WorkerPool pool(3);
  std::vector<WorkerPool::Choice> held;
  for (std::size_t expected : {0u, 1u, 2u, 0u, 1u}) {
    held.push_back(pool.choose_worker());
    EXPECT_EQ(held.back().index, expected);
  }
  // Counts are now 2, 2, 1: worker 2 is the least loaded.
  held.push_back(pool.choose_worker());
  EXPECT_EQ(held.back().index, 2u);
  // Giving back worker 1's two slots makes it the only one at 0.
  std::erase_if(held, [](const WorkerPool::Choice& choice) { return choice.index == 1; });
  EXPECT_EQ(pool.worker(1).outstanding(), 0u);
  EXPECT_EQ(pool.choose_worker().index, 1u);
  held.clear();
  EXPECT_EQ(total_outstanding(pool), 0u);
}

TEST(WorkerPool, AlwaysHasAWorker) {
  EXPECT_EQ(WorkerPool(0).size(), 1u);
  EXPECT_GE(available_processors(), 1u);
  EXPECT_EQ(pinned_worker_pool().size(), available_processors());
}

// N jobs that wait for an answer from this thread land on N different workers, each worker's
// thread; once answered, every count is back at 0.
TEST(WorkerPool, LongJobsSpreadOverAllWorkersAndCountsReturnToZero) {
  constexpr std::size_t workers = 4;
  WorkerPool pool(workers);
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<OneShotSender<int>> answers;
  std::atomic<int> finished = 0;
  for (std::size_t job = 0; job < workers; ++job) {
    auto [sender, receiver] = make_oneshot<int>();
    answers.push_back(std::move(sender));
    pool.spawn([&, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
      {
        const std::scoped_lock lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      co_await receiver.receive();
      ++finished;
    });
  }
  ASSERT_TRUE(wait_until([&] {
    const std::scoped_lock lock(mutex);
    return threads.size() == workers;
  }));
  for (std::size_t index = 0; index < workers; ++index) {
    EXPECT_EQ(pool.worker(index).outstanding(), 1u) << index;
    EXPECT_TRUE(threads.contains(pool.worker(index).thread_id())) << index;
  }
  for (auto& answer : answers) answer.send(1);
  ASSERT_TRUE(wait_until([&] { return finished == static_cast<int>(workers); }));
  ASSERT_TRUE(wait_until([&] { return total_outstanding(pool) == 0; }));
}

// One worker: a job waiting for an answer does not hold the worker; the next job runs and
// answers it.
TEST(WorkerPool, AWaitingJobLetsItsWorkerRunOthers) {
  WorkerPool pool(1);
  auto [sender, receiver] = make_oneshot<std::string>();
  std::optional<std::string> received;
  std::atomic<bool> done = false;
  pool.spawn([&, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
    auto answer = co_await receiver.receive();
    if (answer) received = *answer;
    done = true;
  });
  pool.spawn([sender = std::move(sender)]() mutable -> asio::awaitable<void> {
    sender.send("from the second job");
    co_return;
  });
  ASSERT_TRUE(wait_until([&] { return done.load(); }));
  EXPECT_EQ(received, "from the second job");
  ASSERT_TRUE(wait_until([&] { return total_outstanding(pool) == 0; }));
}

// Sets the flag when the test ends, however it ends, so that a job spinning on it lets its worker
// stop.
struct ReleaseAtEnd {
  std::atomic<bool>& flag;
  ~ReleaseAtEnd() { flag = true; }
};

// Worker 0's thread is held by the code of one job, worker 1's job waits for an answer: with the
// counts at 1 and 1, the next job goes to worker 0, first on ties, and waits in its inbox. Not
// started, it holds nothing of that thread, and idle worker 1 takes it, with its count; the jobs
// already started stay where they are.
TEST(WorkerPool, AJobWaitingBehindABusyWorkerIsTakenByAnIdleOne) {
  WorkerPool pool(2);
  std::atomic<bool> release = false;
  const ReleaseAtEnd release_at_end{release};
  std::atomic<bool> holding = false;
  EXPECT_EQ(pool.spawn([&]() -> asio::awaitable<void> {
    holding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    co_return;
  }), 0u);
  ASSERT_TRUE(wait_until([&] { return holding.load(); }));
  auto [sender, receiver] = make_oneshot<int>();
  std::atomic<bool> waiting = false;
  EXPECT_EQ(pool.spawn([&, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
    waiting = true;
    co_await receiver.receive();
  }), 1u);
  ASSERT_TRUE(wait_until([&] { return waiting.load(); }));
  std::atomic<bool> ran = false;
  std::atomic<std::thread::id> ran_on;
  const auto handed_at = std::chrono::steady_clock::now();
  EXPECT_EQ(pool.spawn([&]() -> asio::awaitable<void> {
    ran_on = std::this_thread::get_id();
    ran = true;
    co_return;
  }), 0u);
  ASSERT_TRUE(wait_until([&] { return ran.load(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - handed_at, job_taken_from_running_worker_after);
  EXPECT_EQ(ran_on.load(), pool.worker(1).thread_id());
  EXPECT_EQ(pool.worker(0).outstanding(), 1u);
  EXPECT_EQ(pool.worker(1).outstanding(), 1u);
  release = true;
  sender.send(1);
  ASSERT_TRUE(wait_until([&] { return total_outstanding(pool) == 0; }));
}

// Jobs that fail, and jobs dropped unfinished with their pool, give their counts back.
TEST(WorkerPool, FailedAndDroppedJobsGiveTheirCountsBack) {
  std::atomic<std::uint64_t> outstanding_seen = 1;
  {
    WorkerPool pool(2);
    pool.spawn([]() -> asio::awaitable<void> {
      throw std::runtime_error("job failed");
      co_return;
    });
    ASSERT_TRUE(wait_until([&] { return total_outstanding(pool) == 0; }));
    auto [sender, receiver] = make_oneshot<int>();
    pool.spawn([receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
      co_await receiver.receive();
    });
    ASSERT_TRUE(wait_until([&] { return total_outstanding(pool) == 1; }));
    outstanding_seen = total_outstanding(pool);
    // The pool goes first, with the job still waiting; the sender after it.
  }
  EXPECT_EQ(outstanding_seen, 1u);
}

// Jobs handed over just as their worker settles into sleep, from several threads at once: a
// wake-up lost on the way would leave a job waiting for ever (the test would hang). The pauses
// straddle the time a worker looks for work before it sleeps.
TEST(WorkerPool, JobsHandedToWorkersGoingToSleepAllRun) {
  WorkerPool pool(3);
  constexpr int threads = 3;
  constexpr int jobs_per_thread = 150;
  std::atomic<int> finished = 0;
  std::vector<std::thread> handing;
  for (int thread = 0; thread < threads; ++thread) {
    handing.emplace_back([&, thread] {
      for (int job = 0; job < jobs_per_thread; ++job) {
        const int before = finished.load();
        pool.spawn([&]() -> asio::awaitable<void> {
          ++finished;
          co_return;
        });
        if (thread == 0) {
          ASSERT_TRUE(wait_until([&] { return finished.load() > before; }));
        }
        const auto pause = worker_idle_spin * ((job + thread) % 5) / 2;
        std::this_thread::sleep_for(pause);
      }
    });
  }
  for (auto& thread : handing) thread.join();
  ASSERT_TRUE(wait_until([&] { return finished == threads * jobs_per_thread; }));
  ASSERT_TRUE(wait_until([&] { return total_outstanding(pool) == 0; }));
}

TEST(WakeBoard, RequestsGoToASpinningWorkerOnceOrBackToTheCaller) {
  WakeBoard board(70);
  std::vector<std::size_t> woken;
  const auto record = [&](std::size_t index) { woken.push_back(index); };
  // Nobody spins: the caller must wake the worker itself.
  EXPECT_FALSE(board.leave_request(3));
  board.take_requests(record);
  woken.clear();
  board.start_spinning();
  EXPECT_TRUE(board.leave_request(5));
  EXPECT_TRUE(board.leave_request(69));
  EXPECT_TRUE(board.leave_request(5));
  EXPECT_TRUE(board.has_requests());
  board.take_requests(record);
  EXPECT_EQ(woken, (std::vector<std::size_t>{5, 69}));
  EXPECT_FALSE(board.has_requests());
  board.stop_spinning();
  EXPECT_FALSE(board.leave_request(0));
}

}  // namespace
}  // namespace qel::async
