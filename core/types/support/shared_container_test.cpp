/*
 * Drives SharedContainer through Rc handles: a change made by one holder is read back through
 * another, guards open and close in nested blocks, and contents are moved out. Blocks matter
 * throughout, since a guard's end is what lets the next access in. Guard counts are compared with
 * a value taken at the start of the test. The death tests provoke each refused access in a child
 * process, because a fault ends the process and cannot be caught.
 */
#include "core/types/support/shared_container.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qel::types {
namespace {

using Numbers = SharedContainer<std::vector<int>>;

TEST(SharedContainer, HoldersSeeEachOthersChanges) {
  const Rc<Numbers> first = Numbers::make(std::vector<int>{1, 2});
  const Rc<Numbers> second = first;
  {
    auto writer = first->write();
    writer->push_back(3);
  }
  // The writer's block has to end first: with access_ still at -1, this read would stop the
  // process.
  const auto reader = second->read();
  EXPECT_EQ(*reader, (std::vector<int>{1, 2, 3}));
}

TEST(SharedContainer, ManyReadersAtOnceThenOneWriter) {
  const Rc<Numbers> numbers = Numbers::make();
  {
    const auto outer = numbers->read();
    const auto inner = numbers->read();
    EXPECT_TRUE(outer->empty());
    // Compares addresses, not contents: both guards refer to the one stored vector.
    EXPECT_EQ(&*outer, &*inner);
  }
  {
    // Both readers are gone, so access_ has dropped from 2 to 0, the only value write() accepts.
    auto writer = numbers->write();
    writer->assign({4, 5});
  }
  {
    auto again = numbers->write();  // the previous writer is gone
    again->push_back(6);
  }
  EXPECT_EQ(numbers->read()->size(), 3u);
}

TEST(SharedContainer, TakeUniqueMovesTheContentsOut) {
  const Rc<SharedContainer<std::string>> text =
      SharedContainer<std::string>::make(std::string(64, 'q'));
  // take_unique() does not check for other holders itself, so the test establishes that first.
  ASSERT_TRUE(text.is_unique());
  const std::string taken = text->take_unique();
  EXPECT_EQ(taken, std::string(64, 'q'));
  // The container is free again afterwards.
  text->write()->assign("again");
  // The write guard above was a temporary that ended with its statement, so this read finds
  // access_ at 0.
  EXPECT_EQ(*text->read(), "again");
}

// A guard lives exactly as long as the block that took it.
static_assert(!std::is_copy_constructible_v<Numbers::ReadAccess>);
static_assert(!std::is_move_constructible_v<Numbers::ReadAccess>);
static_assert(!std::is_move_assignable_v<Numbers::ReadAccess>);
static_assert(!std::is_copy_constructible_v<Numbers::WriteAccess>);
static_assert(!std::is_move_constructible_v<Numbers::WriteAccess>);
static_assert(!std::is_move_assignable_v<Numbers::WriteAccess>);

TEST(SharedContainer, CountsTheGuardsItsThreadHolds) {
  const Rc<Numbers> numbers = Numbers::make();
  const std::size_t before = container_guards_held();
  {
    const auto reader = numbers->read();
    const auto second = numbers->read();
    // Guards are counted, not containers: two readers of one container add 2.
    EXPECT_EQ(container_guards_held(), QEL_OWNER_THREAD_CHECKS ? before + 2 : 0);
  }
  {
    const auto writer = numbers->write();
    EXPECT_EQ(container_guards_held(), QEL_OWNER_THREAD_CHECKS ? before + 1 : 0);
  }
  EXPECT_EQ(container_guards_held(), before);
}

#if QEL_OWNER_THREAD_CHECKS
// A counted object never changes threads: touching it on another one stops the process.
TEST(SharedContainerDeathTest, AnotherThreadStopsLoudly) {
  // The child process runs the test binary afresh up to the death statement, which suits
  // statements that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Rc<Numbers> numbers = Numbers::make();
  const auto on_another_thread = [&](auto touch) {
    std::thread other(touch);
    other.join();
  };
  EXPECT_DEATH(on_another_thread([&] { const Rc<Numbers> copy = numbers; }),
               "a reference taken on a thread other than the one that made it");
  EXPECT_DEATH(on_another_thread([&] { (void)numbers->read(); }),
               "read access to a container on a thread other than the one that made it");
  EXPECT_DEATH(on_another_thread([&] { numbers->write()->push_back(1); }),
               "write access to a container on a thread other than the one that made it");
  Rc<Numbers> moved = Numbers::make();
  // The reset happens only in the child, so this process still holds its reference and drops it on
  // the owning thread.
  EXPECT_DEATH(on_another_thread([&] { moved.reset(); }),
               "a reference dropped on a thread other than the one that made it");
}
#endif

// Meeting a container that is being changed is a fault of the caller: it stops the process.
TEST(SharedContainerDeathTest, ConflictingAccessStopsLoudly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Rc<Numbers> numbers = Numbers::make();
  EXPECT_DEATH(
      {
        auto writer = numbers->write();
        auto reader = numbers->read();
      },
      "read access to a container that is being changed");
  EXPECT_DEATH(
      {
        auto reader = numbers->read();
        auto writer = numbers->write();
      },
      "write access to a container that is in use");
  // The second writer meets access_ at -1 and fails the same non-zero test as a writer meeting a
  // reader, hence the same message.
  EXPECT_DEATH(
      {
        auto writer = numbers->write();
        auto second = numbers->write();
      },
      "write access to a container that is in use");
}

}  // namespace
}  // namespace qel::types
