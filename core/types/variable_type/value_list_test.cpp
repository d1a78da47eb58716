#include <gtest/gtest.h>

#include <string>

#include "core/types/variable_type/test_types.h"
#include "core/types/variable_type/variable_type.h"

namespace qel::types {
namespace {

using test_types::values_of;

TEST(ValueList, TextQueries) {
  struct Case {
    ValueList values;
    std::string text;
    bool contains;
    bool all_equal;
  } cases[] = {
      {values_of({}), "a", false, true},
      {values_of({"a"}), "a", true, true},
      {values_of({"a", "a"}), "a", true, true},
      {values_of({"a", "b"}), "a", true, false},
      {values_of({"b", "a"}), "a", true, false},
      {values_of({"b"}), "a", false, false},
      {values_of({"A"}), "a", false, false},
      {values_of({"a "}), "a", false, false},
      {values_of({""}), "", true, true},
      {values_of({std::string("a\0b", 3)}), "a", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_list_contains(c.values, c.text), c.contains) << c.text;
    EXPECT_EQ(any_value_equals(c.values, c.text), c.contains) << c.text;
    EXPECT_EQ(all_values_equal(c.values, c.text), c.all_equal) << c.text;
  }
}

TEST(ValueList, AllValuesIn) {
  struct Case {
    ValueList values;
    ValueList allowed;
    bool result;
  } cases[] = {
      {values_of({}), values_of({}), true},
      {values_of({}), values_of({"a"}), true},
      {values_of({"a"}), values_of({}), false},
      {values_of({"a"}), values_of({"a"}), true},
      {values_of({"b", "a"}), values_of({"a", "b", "c"}), true},
      {values_of({"a", "a"}), values_of({"a"}), true},
      {values_of({"a", "d"}), values_of({"a", "b", "c"}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(all_values_in(c.values, c.allowed), c.result);
  }
}

TEST(ValueList, CloneSharesTheTextsAndPushAppends) {
  ValueList values = values_of({"x", "y"});
  const ValueList copy = clone_value_list(values);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0], values[0]);
  EXPECT_EQ(copy[1], values[1]);

  push_value(values, text_to_shared(std::string("built") + " text"));
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[2]->view(), "built text");
  EXPECT_EQ(copy.size(), 2u);
}

}  // namespace
}  // namespace qel::types
