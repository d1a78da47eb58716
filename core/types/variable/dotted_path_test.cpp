#include "core/types/variable/dotted_path.h"

#include <gtest/gtest.h>

#include "core/types/variable/test_values.h"

namespace qel::types {
namespace {

using testing::display;
using testing::value_of;

std::string shown(const std::optional<Variable>& value) {
  return value ? display(*value) : "none";
}

TEST(DottedPath, SplitsEverySegmentIncludingEmptyOnes) {
  struct Case {
    std::string_view path;
    std::vector<std::string_view> segments;
  } cases[] = {
      {"a.b", {"a", "b"}},
      {"a..b", {"a", "", "b"}},
      {"", {""}},
      {".a", {"", "a"}},
      {"a.", {"a", ""}},
      {"$nodes", {"$nodes"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_path_segments(c.path), c.segments) << c.path;
  }
}

TEST(DottedPath, GetWalksObjectsOnly) {
  struct Case {
    const char* root;
    std::string_view path;
    const char* expected;
  } cases[] = {
      {R"({"a":{"b":1}})", "a.b", "1"},
      {R"({"a":[1]})", "a.b", "none"},
      {"5", "a", "none"},
      {R"({"a":{"b":1}})", "a.c", "none"},
      {R"({"a":{"b":1}})", "a", R"({"b":1})"},
      {R"({"":{"":2}})", ".", "2"},
      {R"({"a.b":1})", "a.b", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(variable_dot_get(value_of(c.root), c.path)), c.expected) << c.path;
  }
}

TEST(DottedPath, InsertBuildsIntermediateObjects) {
  Variable root = variable_empty_object();
  EXPECT_FALSE(variable_dot_insert(root, "x.y.z", value_of("5")));
  EXPECT_EQ(display(root), R"({"x":{"y":{"z":5}}})");
  EXPECT_EQ(shown(variable_dot_insert(root, "x.y.z", value_of("6"))), "5");
  EXPECT_EQ(display(root), R"({"x":{"y":{"z":6}}})");
}

TEST(DottedPath, InsertThroughANonObjectDropsTheValue) {
  Variable root = value_of(R"({"a":3})");
  EXPECT_FALSE(variable_dot_insert(root, "a.b", value_of("1")));
  EXPECT_EQ(display(root), R"({"a":3})");
  EXPECT_FALSE(variable_dot_insert(value_of("[1]"), "a", value_of("1")));
}

TEST(DottedPath, RemoveCreatesMissingParents) {
  Variable root = variable_empty_object();
  EXPECT_FALSE(variable_dot_remove(root, "p.q"));
  EXPECT_EQ(display(root), R"({"p":{}})");

  Variable nodes = value_of(R"({"$nodes":{"a":1},"x":2})");
  EXPECT_EQ(shown(variable_dot_remove(nodes, "$nodes")), R"({"a":1})");
  EXPECT_EQ(display(nodes), R"({"x":2})");
}

TEST(DottedPath, ObjectParentGivesNonObjectsBack) {
  Variable root = value_of(R"({"a":3})");
  EXPECT_EQ(shown(variable_object_parent(root, "a.b")), "3");
  EXPECT_EQ(shown(variable_object_parent(root, "a.b.c")), "none");
  EXPECT_EQ(shown(variable_object_parent(value_of("7"), "k")), "7");
}

TEST(DottedPath, DetachedInsertLeavesTheOldRootUnchanged) {
  Variable old_root = value_of(R"({"a":3,"keep":{"x":1},"deep":{"in":{"v":1}}})");
  std::optional<Variable> new_root = variable_dot_insert_detached(old_root, "a.b", value_of("9"));
  ASSERT_TRUE(new_root);
  EXPECT_EQ(shown(variable_dot_get(*new_root, "a")), R"({"b":9})");
  EXPECT_EQ(shown(variable_dot_get(old_root, "a")), "3");

  std::optional<Variable> deeper = variable_dot_insert_detached(old_root, "deep.in.w", value_of("2"));
  ASSERT_TRUE(deeper);
  EXPECT_EQ(shown(variable_dot_get(*deeper, "deep.in")), R"({"v":1,"w":2})");
  EXPECT_EQ(shown(variable_dot_get(old_root, "deep.in")), R"({"v":1})");
  // Containers off the path stay shared.
  EXPECT_EQ(*variable_dot_get(*deeper, "keep")->as_object(),
            *variable_dot_get(old_root, "keep")->as_object());

  EXPECT_FALSE(variable_dot_insert_detached(value_of("[1]"), "a", value_of("1")));
}

}  // namespace
}  // namespace qel::types
