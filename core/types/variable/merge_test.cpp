#include <gtest/gtest.h>

#include "core/types/variable/dotted_path.h"
#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::display;
using testing::value_of;

TEST(VariableMerge, FollowsTheCaseOrder) {
  struct Case {
    const char* target;
    const char* source;
    bool top_level;
    bool copy_on_write;
    const char* merged;
    bool changed;
  } cases[] = {
      {R"({"a":1})", "5", true, false, R"({"a":1})", false},
      {R"({"a":1})", "[1,2]", true, false, "[1,2]", true},
      {"[1,2]", "[1,2]", true, true, "[1,2]", true},
      {R"({"a":1,"b":2})", R"({"a":null})", true, false, R"({"b":2})", true},
      {R"({"c":7})", R"({"c":{"d":1}})", true, false, R"({"c":{"d":1}})", true},
      {R"({"a":[1,2]})", R"({"a":[3]})", true, false, R"({"a":[3]})", true},
      {R"({"a":{"x":1,"y":2}})", R"({"a":{"y":3,"z":4}})", true, true,
       R"({"a":{"x":1,"y":3,"z":4}})", true},
      {R"({"x":1})", R"({"x":1})", true, true, R"({"x":1})", false},
      {R"({"x":1})", "{}", true, true, R"({"x":1})", false},
      {R"({"x":1})", R"({"y":null})", true, true, R"({"x":1})", false},
      {"3", R"({"a":1})", true, true, R"({"a":1})", true},
      {"3", "4", false, false, "4", true},
      {"3", "3.0", false, false, "3", false},
  };
  for (const Case& c : cases) {
    Variable target = value_of(c.target);
    EXPECT_EQ(variable_merge(target, value_of(c.source), c.top_level, c.copy_on_write), c.changed)
        << c.target << " <- " << c.source;
    EXPECT_TRUE(variable_equals(target, value_of(c.merged)))
        << c.target << " <- " << c.source << " gave " << display(target);
  }
}

TEST(VariableMerge, CopyOnWriteNeverChangesExistingContainers) {
  Variable target = value_of(R"({"x":1,"inner":{"k":1},"other":{"o":1}})");
  const Variable other_holder = target;
  const Variable inner_before = *variable_dot_get(target, "inner");

  EXPECT_TRUE(variable_merge(target, value_of(R"({"x":2,"inner":{"k":2}})"), true, true));
  EXPECT_EQ(display(*variable_dot_get(target, "x")), "2");
  EXPECT_EQ(display(*variable_dot_get(target, "inner.k")), "2");
  EXPECT_EQ(display(*variable_dot_get(other_holder, "x")), "1");
  EXPECT_EQ(display(inner_before), R"({"k":1})");
  EXPECT_NE(*target.as_object(), *other_holder.as_object());
  // Unchanged parts stay shared.
  EXPECT_EQ(*variable_dot_get(target, "other")->as_object(),
            *variable_dot_get(other_holder, "other")->as_object());
}

TEST(VariableMerge, UnchangedCopyOnWriteKeepsTheContainer) {
  Variable target = value_of(R"({"x":1})");
  const ObjectPtr before = *target.as_object();
  EXPECT_FALSE(variable_merge(target, value_of(R"({"x":1})"), true, true));
  EXPECT_EQ(*target.as_object(), before);
}

TEST(VariableMerge, InPlaceMergeSharesNewEntriesWithTheSource) {
  Variable target = variable_empty_object();
  Variable source = value_of(R"({"a":{"k":1}})");
  EXPECT_TRUE(variable_merge(target, source, true, false));
  EXPECT_EQ(*variable_dot_get(target, "a")->as_object(), *variable_dot_get(source, "a")->as_object());
  // A later in-place merge into that entry is visible through the source too.
  variable_merge(target, value_of(R"({"a":{"j":2}})"), true, false);
  EXPECT_EQ(display(*variable_dot_get(source, "a.j")), "2");
}

// The target holds the source: the nested merge changes the source while its entries are being
// laid over the target. No access may meet another (that would stop the process).
TEST(VariableMerge, InPlaceMergeOfAValueThatTheTargetHolds) {
  Variable source = value_of(R"({"a":{"x":1}})");
  Variable target = variable_empty_object();
  (*target.as_object())->write()->insert(shared_text("a"), source);
  EXPECT_TRUE(variable_merge(target, source, true, false));
  EXPECT_EQ(display(source), R"({"a":{"x":1},"x":1})");
  EXPECT_EQ(*variable_dot_get(target, "a")->as_object(), *source.as_object());
}

TEST(VariableMerge, SameContainerIsNoChange) {
  Variable target = value_of(R"({"a":1})");
  Variable same = target;
  EXPECT_FALSE(variable_merge(target, same, true, false));
}

TEST(VariableMergeClone, CombinesWithoutTouchingEitherSide) {
  struct Case {
    const char* a;
    const char* b;
    const char* merged;
  } cases[] = {
      {R"({"a":1})", "[1]", "[1]"},
      {R"({"a":1})", "5", R"({"a":1})"},
      {"5", R"({"a":1})", R"({"a":1})"},
      {R"({"a":1})", R"({"b":2})", R"({"a":1,"b":2})"},
  };
  for (const Case& c : cases) {
    Variable a = value_of(c.a);
    Variable b = value_of(c.b);
    const std::string a_before = display(a);
    EXPECT_TRUE(variable_equals(variable_merge_clone(a, b), value_of(c.merged))) << c.a << c.b;
    EXPECT_EQ(display(a), a_before);
  }
  Variable a = value_of(R"({"a":1})");
  EXPECT_EQ(*variable_merge_clone(a, value_of(R"({"a":1})")).as_object(), *a.as_object());
}

}  // namespace
}  // namespace qel::types
