#include "core/types/support/shared_container.h"

#include <gtest/gtest.h>

#include <string>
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
  const auto reader = second->read();
  EXPECT_EQ(*reader, (std::vector<int>{1, 2, 3}));
}

TEST(SharedContainer, ManyReadersAtOnceThenOneWriter) {
  const Rc<Numbers> numbers = Numbers::make();
  {
    const auto outer = numbers->read();
    const auto inner = numbers->read();
    EXPECT_TRUE(outer->empty());
    EXPECT_EQ(&*outer, &*inner);
  }
  {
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
  ASSERT_TRUE(text.is_unique());
  const std::string taken = text->take_unique();
  EXPECT_EQ(taken, std::string(64, 'q'));
  // The container is free again afterwards.
  text->write()->assign("again");
  EXPECT_EQ(*text->read(), "again");
}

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
  EXPECT_DEATH(
      {
        auto writer = numbers->write();
        auto second = numbers->write();
      },
      "write access to a container that is in use");
}

}  // namespace
}  // namespace qel::types
