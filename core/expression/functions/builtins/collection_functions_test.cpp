/*
 * Checks keys, values and flatten mostly through tables whose rows give a function, its arguments
 * as JSON and the expected result or error text. The outer JSON array is the argument list, so
 * "[[]]" passes one empty array while "[]" passes no argument at all. A separate test calls keys
 * and values directly, because equal text could not show that the results share their payloads
 * with the input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/builtins/builtins.h"

namespace qel::expression {
namespace {

using testing::CallCase;
using testing::run_cases;
using types::Variable;

TEST(Keys, PositionsAndMemberNames) {
  const CallCase cases[] = {
      {"keys", builtins::keys, "[[7, 8, 9]]", "[0,1,2]"},
      {"keys", builtins::keys, "[[]]", "[]"},
      {"keys", builtins::keys, "[{}]", "[]"},
      {"keys", builtins::keys, R"j([{"a": 1}])j", R"j(["a"])j"},
      {"keys", builtins::keys, R"j(["abc"])j", "error: Cannot determine keys of type string"},
      {"keys", builtins::keys, "[null]", "error: Cannot determine keys of type null"},
      {"keys", builtins::keys, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

// Unlike keys, values refuses an array, and a missing argument has its own message, different from
// that for a wrong kind.
TEST(Values, MemberValues) {
  const CallCase cases[] = {
      {"values", builtins::values, R"j([{"a": 1}])j", "[1]"},
      {"values", builtins::values, "[{}]", "[]"},
      {"values", builtins::values, "[[1, 2]]", "error: Argument on 0 is not a object"},
      {"values", builtins::values, "[]", "error: Argument on 0 position is not a valid object"},
  };
  run_cases(cases);
}

// keys and values walk the same unchanged map, so they pair up; values share containers.
TEST(KeysAndValues, SameOrderSharedPayloads) {
  const std::vector<Variable> arguments =
      testing::arguments_of(R"j([{"a": 1, "b": [2], "c": "three", "d": null, "e": {"f": 4}}])j");
  const FunctionResult keys = builtins::keys(arguments);
  const FunctionResult values = builtins::values(arguments);
  // Both results are dereferenced below, so the test has to stop here if either call failed.
  ASSERT_TRUE(keys && values);
  const auto key_list = (*keys->as_array())->read();
  const auto value_list = (*values->as_array())->read();
  ASSERT_EQ(key_list->size(), 5u);
  ASSERT_EQ(value_list->size(), 5u);
  const auto members = (*arguments[0].as_object())->read();
  std::size_t index = 0;
  for (const auto& [key, member] : *members) {
    // Compares addresses, not characters: a copied key with equal text would fail here.
    EXPECT_EQ(key_list->at(index).as_string()->get(), key.get());
    EXPECT_TRUE(types::variable_equals(value_list->at(index), member));
    ++index;
  }
  const Variable* b = members->find("b");
  ASSERT_NE(b, nullptr);
  bool shared = false;
  // Looks for the array by address, so the check does not depend on where "b" falls in the map's
  // order. The kind test comes first because as_array gives null for other kinds.
  for (const Variable& value : *value_list) {
    shared = shared || (value.is_array() && value.as_array()->get() == b->as_array()->get());
  }
  EXPECT_TRUE(shared);
}

// In the third row the empty array adds nothing, [[]] adds its one empty inner array, and the
// object passes through whole with the array inside it untouched.
TEST(Flatten, OneLevel) {
  const CallCase cases[] = {
      {"flatten", builtins::flatten, "[[1, [2, [3]], [], 4]]", "[1,2,[3],4]"},
      {"flatten", builtins::flatten, "[[]]", "[]"},
      {"flatten", builtins::flatten, R"j([[[], [[]], {"a": [1]}]])j", R"j([[],{"a":[1]}])j"},
      {"flatten", builtins::flatten, R"j(["a"])j", "error: Argument on 0 is not a array"},
      {"flatten", builtins::flatten, "[]", "error: Argument on 0 position is not a valid array"},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace qel::expression
