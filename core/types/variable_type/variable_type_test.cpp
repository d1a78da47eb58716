/*
 * Tests the basic operations on a variable type: its kind, its display text, cloning, and walks
 * over very deep nesting. Display is checked through the text it produces, and cloning through
 * handles, to tell a shared payload from an equal copy. The last test drives display, satisfies
 * and merge over the same deep types, so a change that makes one of them recurse on the plain
 * stack is likely to show here.
 */
#include "core/types/variable_type/variable_type.h"

#include <gtest/gtest.h>

#include <string>

#include "core/types/variable_type/test_types.h"

namespace qel::types {
namespace {

using namespace test_types;

// The order of the rows is part of the test: row i must hold the kind whose number is i, starting
// with a default-constructed type, which is Any. A new kind needs a row at its own position.
TEST(VariableType, KindsFollowTheVariantOrder) {
  struct Case {
    VariableType type;
    VariableTypeKind kind;
  } cases[] = {
      {VariableType(), VariableTypeKind::Any},     {null(), VariableTypeKind::Null},
      {boolean(), VariableTypeKind::Bool},         {string(), VariableTypeKind::String},
      {number(), VariableTypeKind::Number},        {date(), VariableTypeKind::Date},
      {interval(), VariableTypeKind::Interval},    {array_of(number()), VariableTypeKind::Array},
      {object_with({}), VariableTypeKind::Object}, {constant("x"), VariableTypeKind::Const},
      {enum_of({"x"}), VariableTypeKind::Enum},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].type.kind(), cases[i].kind);
    EXPECT_EQ(static_cast<std::size_t>(cases[i].kind), i);
  }
}

// The text is meant for reading and cannot be turned back into a type. A union gets no brackets
// inside an array, so an array of {a, b} prints "a" | "b"[], and an unnamed enumeration without
// values prints nothing at all.
TEST(VariableTypeDisplay, ShowsEveryVariant) {
  struct Case {
    VariableType type;
    std::string text;
  } cases[] = {
      {any(), "any"},
      {null(), "null"},
      {boolean(), "bool"},
      {string(), "string"},
      {number(), "number"},
      {date(), "date"},
      {interval(), "interval"},
      {object_with({{"a", number()}}), "object"},
      {object_with({}), "object"},
      {array_of(number()), "number[]"},
      {array_of(array_of(number())), "number[][]"},
      {array_of(array_of(array_of(any()))), "any[][][]"},
      {array_of(object_with({})), "object[]"},
      {constant("x"), "\"x\""},
      {constant(""), "\"\""},
      // Nothing inside a text is escaped.
      {constant("a\"b\\c\nd"), "\"a\"b\\c\nd\""},
      {array_of(constant("x")), "\"x\"[]"},
      {enum_of({"a", "b"}), "\"a\" | \"b\""},
      {enum_of({"only"}), "\"only\""},
      {enum_of({}), ""},
      {enum_of({"q\"uote"}), "\"q\"uote\""},
      {named_enum("Unit", {"kg", "g"}), "Unit"},
      {named_enum("Unit", {}), "Unit"},
      {array_of(enum_of({"a", "b"})), "\"a\" | \"b\"[]"},
      {array_of(named_enum("Size", {"s"})), "Size[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.type), c.text);
  }
}

TEST(VariableTypeDisplay, AppendsToTheSink) {
  // Starts with text already in the sink, so a display that assigned instead of appending would
  // lose the prefix.
  std::string out = "type: ";
  variable_type_display(array_of(string()), out);
  EXPECT_EQ(out, "type: string[]");
}

// Array elements, object maps and texts must be the same handle after cloning. An enumeration
// differs: its list is a new one, while the entries in it are still the original handles.
TEST(VariableTypeClone, SharesPayloadsAndCopiesEnumLists) {
  const VariableType array = array_of(number());
  const VariableType array_copy = variable_type_clone(array);
  EXPECT_EQ(array_copy.as<VariableType::Array>()->element,
            array.as<VariableType::Array>()->element);

  const VariableType object = object_with({{"a", number()}});
  const VariableType object_copy = variable_type_clone(object);
  EXPECT_EQ(object_copy.as<VariableType::Object>()->fields,
            object.as<VariableType::Object>()->fields);

  const VariableType text = constant("x");
  EXPECT_EQ(variable_type_clone(text).as<VariableType::Const>()->text,
            text.as<VariableType::Const>()->text);

  const VariableType enumeration = named_enum("Unit", {"kg", "g"});
  const VariableType enum_copy = variable_type_clone(enumeration);
  const auto& original = *enumeration.as<VariableType::Enum>();
  const auto& copied = *enum_copy.as<VariableType::Enum>();
  EXPECT_EQ(copied.name, original.name);
  // Stops the test here on a size mismatch, as the loop below would otherwise index past the end
  // of a shorter copy.
  ASSERT_EQ(copied.values.size(), original.values.size());
  // Needs a list with values in it, because two empty lists could both return the same pointer.
  EXPECT_NE(copied.values.data(), original.values.data());
  for (std::size_t i = 0; i < original.values.size(); ++i) {
    EXPECT_EQ(copied.values[i], original.values[i]);
  }

  for (const VariableType& simple :
       {any(), null(), boolean(), string(), number(), date(), interval()}) {
    EXPECT_EQ(variable_type_clone(simple).kind(), simple.kind());
  }
}

// Types as deep as an expression can nest: every walk and the destruction must not run out of
// stack.
TEST(VariableType, DeepTypesAreWalkedWithoutExhaustingTheStack) {
  constexpr int depth = 100'000;
  VariableType numbers = number();
  VariableType strings = string();
  VariableType nested_object = number();
  // Each round moves the previous type into a new wrapper, so the three types grow by one level
  // per round, up to 100,000 levels.
  for (int i = 0; i < depth; ++i) {
    numbers = array_of(std::move(numbers));
    strings = array_of(std::move(strings));
    nested_object = object_with({{"a", std::move(nested_object)}});
  }
  std::string expected = "number";
  for (int i = 0; i < depth; ++i) {
    expected += "[]";
  }
  EXPECT_EQ(show(numbers), expected);
  EXPECT_TRUE(variable_type_satisfies(numbers, numbers));
  // The two types differ only in the innermost element, so the answer is found after every array
  // level has been passed.
  EXPECT_FALSE(variable_type_satisfies(numbers, strings));
  const VariableType merged = variable_type_merge(numbers, strings);
  // Number and string at the bottom join to any, and each level is rebuilt around it. The prefix
  // is enough to show the new element followed by its brackets.
  EXPECT_EQ(show(merged).substr(0, 6), "any[][");
  EXPECT_TRUE(variable_type_satisfies(nested_object, nested_object));
  // The clone shares its map with the original, yet the merge still descends through all levels,
  // and each level keeps its two maps open while the deeper ones are merged.
  const VariableType merged_objects =
      variable_type_merge(nested_object, variable_type_clone(nested_object));
  EXPECT_EQ(merged_objects.kind(), VariableTypeKind::Object);
  EXPECT_NE(merged_objects.as<VariableType::Object>()->fields,
            nested_object.as<VariableType::Object>()->fields);
}

}  // namespace
}  // namespace qel::types
