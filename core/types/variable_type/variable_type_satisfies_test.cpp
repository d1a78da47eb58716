/*
 * Checks variable_type_satisfies in two ways: a grid that sets every sample type against each
 * expected type, and a table of single pairs for the finer rules. The grid shows which kinds are
 * accepted and which are refused. The table covers text comparison, array depth and object fields,
 * where the answer depends on what is inside the types. A last test passes one object as both
 * arguments.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/types/variable_type/test_types.h"
#include "core/types/variable_type/variable_type.h"

namespace qel::types {
namespace {

using namespace test_types;

// One actual type of each shape, each accepted by a known set of expected types.
std::vector<std::pair<std::string, VariableType>> actual_samples() {
  // The labels are keys: the accepted sets below name samples by these exact strings, so a renamed
  // label has to be changed there too.
  return {
      {"any", any()},
      {"null", null()},
      {"bool", boolean()},
      {"string", string()},
      {"number", number()},
      {"date", date()},
      {"interval", interval()},
      {"number[]", array_of(number())},
      {"any[]", array_of(any())},
      {"object", object_with({})},
      {"const x", constant("x")},
      {"enum x", enum_of({"x"})},
  };
}

// Some entries follow from the samples' contents. The object sample has no fields, so it also
// satisfies an expected {a:number}. The sample any[] satisfies number[][] because its element is
// Any after one level, while number[] fails there with number against number[].
TEST(VariableTypeSatisfies, EachExpectedTypeAcceptsItsActualTypes) {
  struct Case {
    VariableType expected;
    std::set<std::string> accepted;
  } cases[] = {
      {any(),
       {"any", "null", "bool", "string", "number", "date", "interval", "number[]", "any[]",
        "object", "const x", "enum x"}},
      {null(), {"any", "null"}},
      {boolean(), {"any", "bool"}},
      {number(), {"any", "number"}},
      {interval(), {"any", "interval"}},
      {string(), {"any", "string", "const x", "enum x"}},
      {date(), {"any", "number", "date", "string", "const x", "enum x"}},
      {constant("x"), {"any", "string", "const x", "enum x"}},
      {constant("y"), {"any", "string"}},
      {enum_of({"x", "y"}), {"any", "string", "const x", "enum x"}},
      {enum_of({"y"}), {"any", "string"}},
      {enum_of({}), {"any", "string"}},
      {object_with({}), {"any", "object"}},
      {object_with({{"a", number()}}), {"any", "object"}},
      {array_of(number()), {"any", "number[]", "any[]"}},
      {array_of(any()), {"any", "number[]", "any[]"}},
      {array_of(string()), {"any", "any[]"}},
      {array_of(array_of(number())), {"any", "any[]"}},
  };
  for (const auto& c : cases) {
    for (const auto& [name, actual] : actual_samples()) {
      // Comparing with contains() tests refusals as well as acceptances: a sample left out of the
      // set must return false.
      EXPECT_EQ(variable_type_satisfies(actual, c.expected), c.accepted.contains(name))
          << name << " for expected " << show(c.expected);
    }
  }
}

// Rows read actual first, then expected, and swapping them can change the result: {a} with no
// values expected is false, while no values with {a} expected is true, since there is nothing to
// contradict it. Likewise {a:number} satisfies {a:number, b:string} but not the other way round.
TEST(VariableTypeSatisfies, EdgeCases) {
  struct Case {
    VariableType actual;
    VariableType expected;
    bool result;
  } cases[] = {
      // Constants and enumerations compare their texts, never their names.
      {constant("x"), constant("x"), true},
      {constant("x"), constant("X"), false},
      {enum_of({}), constant("x"), true},
      {enum_of({"x", "x"}), constant("x"), true},
      {enum_of({"x", "y"}), constant("x"), false},
      {enum_of({}), enum_of({"a"}), true},
      {enum_of({}), enum_of({}), true},
      {enum_of({"a"}), enum_of({}), false},
      {constant("a"), enum_of({}), false},
      {enum_of({"b", "a"}), enum_of({"a", "b", "c"}), true},
      {enum_of({"a", "d"}), enum_of({"a", "b", "c"}), false},
      {named_enum("Unit", {"a"}), named_enum("Size", {"a"}), true},
      {constant("b"), named_enum("Size", {"a", "b"}), true},
      {string(), named_enum("Size", {"a"}), true},
      {number(), constant("x"), false},
      {date(), enum_of({"x"}), false},
      // Arrays compare their element types at every level.
      {array_of(array_of(number())), array_of(array_of(number())), true},
      {array_of(number()), array_of(array_of(number())), false},
      {array_of(array_of(number())), array_of(number()), false},
      {array_of(array_of(any())), array_of(array_of(number())), true},
      {array_of(constant("x")), array_of(string()), true},
      {array_of(string()), array_of(constant("x")), true},
      {array_of(number()), string(), false},
      {array_of(number()), date(), false},
      {array_of(number()), object_with({}), false},
      {object_with({}), array_of(any()), false},
      {number(), array_of(number()), false},
      // Objects: every own field of the actual type must be expected and satisfy it.
      {object_with({{"a", number()}}), object_with({{"a", number()}, {"b", string()}}), true},
      {object_with({{"a", number()}, {"b", string()}}), object_with({{"a", number()}}), false},
      {object_with({}), object_with({{"a", number()}}), true},
      {object_with({{"a", number()}}), object_with({}), false},
      {object_with({{"a", any()}}), object_with({{"a", number()}}), true},
      {object_with({{"a", number()}}), object_with({{"a", any()}}), true},
      {object_with({{"a", number()}}), object_with({{"a", string()}}), false},
      {object_with({{"a", number()}}), object_with({{"A", number()}}), false},
      {object_with({{"a", constant("x")}}), object_with({{"a", date()}}), true},
      {object_with({{"a", array_of(number())}}), object_with({{"a", array_of(any())}}), true},
      {object_with({{"o", object_with({{"x", number()}})}}),
       object_with({{"o", object_with({{"x", number()}, {"y", boolean()}})}}), true},
      {object_with({{"o", object_with({{"z", number()}})}}),
       object_with({{"o", object_with({{"x", number()}})}}), false},
      {object_with({{"o", number()}}), object_with({{"o", object_with({})}}), false},
  };
  for (const auto& c : cases) {
    // The message uses fields_of because show would print every object as "object" and hide the
    // field that caused the failure.
    EXPECT_EQ(variable_type_satisfies(c.actual, c.expected), c.result)
        << fields_of(c.actual) << " for expected " << fields_of(c.expected);
  }
}

// object_satisfies opens the fields of both arguments before comparing, so here one map is read
// twice at once. Each field then meets itself: number equals number, and {x} is a subset of {x}.
TEST(VariableTypeSatisfies, ObjectAgainstItselfReadsTheOneMapTwice) {
  const VariableType object = object_with({{"a", number()}, {"b", enum_of({"x"})}});
  EXPECT_TRUE(variable_type_satisfies(object, object));
}

}  // namespace
}  // namespace qel::types
