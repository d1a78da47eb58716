/*
 * Checks variable_type_merge by table for every pairing rule, then by focused tests for names,
 * object fields and sharing. Tables compare the displayed text or the field listing, because those
 * are easy to read in a failing row. Sharing tests compare handles instead, since two types can
 * print the same and still hold separate payloads. Operands come from the test_types builders, so
 * each row builds its own types.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/types/variable_type/test_types.h"
#include "core/types/variable_type/variable_type.h"

namespace qel::types {
namespace {

using namespace test_types;

// Mirrored rows are not repeats, since the merge chooses by the kind of the second operand: "x"
// with string takes the String case, while string with "x" goes through merge_into_const. In the
// row number[][] with number[], one array level is removed from each side, number[] meets number
// and becomes any, and the result is any[].
TEST(VariableTypeMerge, FollowsTheCaseOrder) {
  struct Case {
    VariableType a;
    VariableType b;
    std::string shown;
    // The kind is checked beside the text because the text can be ambiguous: an empty enumeration
    // joined with "c" prints "c" just as a constant would, yet it must stay an Enum.
    VariableTypeKind kind;
  } cases[] = {
      // Any on either side wins.
      {any(), number(), "any", VariableTypeKind::Any},
      {number(), any(), "any", VariableTypeKind::Any},
      {any(), constant("x"), "any", VariableTypeKind::Any},
      {enum_of({"x"}), any(), "any", VariableTypeKind::Any},
      {any(), any(), "any", VariableTypeKind::Any},
      // Simple variants only join themselves.
      {null(), null(), "null", VariableTypeKind::Null},
      {boolean(), boolean(), "bool", VariableTypeKind::Bool},
      {number(), number(), "number", VariableTypeKind::Number},
      {date(), date(), "date", VariableTypeKind::Date},
      {interval(), interval(), "interval", VariableTypeKind::Interval},
      {number(), string(), "any", VariableTypeKind::Any},
      {string(), number(), "any", VariableTypeKind::Any},
      {null(), boolean(), "any", VariableTypeKind::Any},
      {date(), number(), "any", VariableTypeKind::Any},
      {constant("x"), date(), "any", VariableTypeKind::Any},
      {array_of(number()), number(), "any", VariableTypeKind::Any},
      {object_with({}), null(), "any", VariableTypeKind::Any},
      // The string family widens to String only when a plain String takes part.
      {string(), string(), "string", VariableTypeKind::String},
      {constant("x"), string(), "string", VariableTypeKind::String},
      {enum_of({"a", "b"}), string(), "string", VariableTypeKind::String},
      {string(), constant("x"), "string", VariableTypeKind::String},
      {string(), enum_of({"a", "b"}), "string", VariableTypeKind::String},
      {number(), constant("x"), "any", VariableTypeKind::Any},
      {array_of(string()), string(), "any", VariableTypeKind::Any},
      {date(), enum_of({"a"}), "any", VariableTypeKind::Any},
      // Arrays join their element types.
      {array_of(number()), array_of(number()), "number[]", VariableTypeKind::Array},
      {array_of(number()), array_of(string()), "any[]", VariableTypeKind::Array},
      {array_of(array_of(number())), array_of(array_of(number())), "number[][]",
       VariableTypeKind::Array},
      {array_of(array_of(number())), array_of(number()), "any[]", VariableTypeKind::Array},
      {array_of(constant("a")), array_of(constant("b")), "\"a\" | \"b\"[]",
       VariableTypeKind::Array},
      {number(), array_of(number()), "any", VariableTypeKind::Any},
      {object_with({}), array_of(number()), "any", VariableTypeKind::Any},
      // Objects.
      {object_with({{"a", number()}}), object_with({{"b", string()}}), "object",
       VariableTypeKind::Object},
      {array_of(number()), object_with({}), "any", VariableTypeKind::Any},
      // Constants collect their texts.
      {constant("a"), constant("a"), "\"a\"", VariableTypeKind::Const},
      {constant("a"), constant("b"), "\"a\" | \"b\"", VariableTypeKind::Enum},
      {constant("a"), constant("A"), "\"a\" | \"A\"", VariableTypeKind::Enum},
      {enum_of({"a", "b"}), constant("c"), "\"a\" | \"b\" | \"c\"", VariableTypeKind::Enum},
      {enum_of({"a", "b"}), constant("a"), "\"a\" | \"b\"", VariableTypeKind::Enum},
      {named_enum("Unit", {"a", "b"}), constant("c"), "\"a\" | \"b\" | \"c\"",
       VariableTypeKind::Enum},
      {enum_of({}), constant("c"), "\"c\"", VariableTypeKind::Enum},
      // Enumerations.
      {constant("c"), enum_of({"a", "b"}), "\"a\" | \"b\" | \"c\"", VariableTypeKind::Enum},
      {constant("a"), enum_of({"a", "b"}), "\"a\" | \"b\"", VariableTypeKind::Enum},
      {constant("c"), named_enum("Unit", {"a"}), "\"a\" | \"c\"", VariableTypeKind::Enum},
      {enum_of({"a", "b"}), enum_of({"b", "c", "c", "a", "d"}), "\"a\" | \"b\" | \"c\" | \"d\"",
       VariableTypeKind::Enum},
      {enum_of({}), enum_of({"x"}), "\"x\"", VariableTypeKind::Enum},
      {enum_of({"x"}), enum_of({}), "\"x\"", VariableTypeKind::Enum},
      {named_enum("Unit", {"kg"}), named_enum("Size", {"s"}), "Unit | Size",
       VariableTypeKind::Enum},
      {named_enum("Unit", {"kg"}), enum_of({"s"}), "\"kg\" | \"s\"", VariableTypeKind::Enum},
      {enum_of({"kg"}), named_enum("Size", {"s"}), "\"kg\" | \"s\"", VariableTypeKind::Enum},
      {number(), enum_of({"a"}), "any", VariableTypeKind::Any},
  };
  for (const auto& c : cases) {
    const VariableType merged = variable_type_merge(c.a, c.b);
    // Both operands go into the message, because the loop gives no other hint of which row failed.
    EXPECT_EQ(show(merged), c.shown) << show(c.a) << " with " << show(c.b);
    EXPECT_EQ(merged.kind(), c.kind) << show(c.a) << " with " << show(c.b);
  }
}

// A named enumeration prints its name in place of its values, so the values need their own check
// through enum_values. The shared "g" is collected once, at the place it has in the first operand:
// {kg, g} with {g, s} gives kg, g, s.
TEST(VariableTypeMerge, NamedEnumsJoinNamesAndCollectValues) {
  const VariableType merged =
      variable_type_merge(named_enum("Unit", {"kg", "g"}), named_enum("Size", {"g", "s"}));
  EXPECT_EQ(show(merged), "Unit | Size");
  EXPECT_EQ(enum_values(merged), "kg,g,s");
  // A name joined once is a plain name the next time.
  const VariableType again = variable_type_merge(merged, named_enum("Mode", {"m"}));
  EXPECT_EQ(show(again), "Unit | Size | Mode");
  // Values keep the order in which they were first met across both merges, so "m" comes last.
  EXPECT_EQ(enum_values(again), "kg,g,s,m");
}

// The rows use fields_of because show prints just "object" for an object. A field found on one
// side keeps its type and is not widened: {a:"x", k:bool} with {a:"y", n:null} turns "a" into an
// enumeration and carries "k" and "n" over as they are.
TEST(VariableTypeMerge, ObjectsJoinFieldByField) {
  struct Case {
    VariableType a;
    VariableType b;
    std::string fields;
  } cases[] = {
      {object_with({}), object_with({}), "{}"},
      {object_with({{"a", number()}}), object_with({}), "{a:number}"},
      {object_with({}), object_with({{"b", string()}}), "{b:string}"},
      {object_with({{"a", number()}}), object_with({{"b", string()}}), "{a:number,b:string}"},
      {object_with({{"a", number()}}), object_with({{"a", number()}}), "{a:number}"},
      {object_with({{"a", number()}}), object_with({{"a", string()}}), "{a:any}"},
      {object_with({{"a", constant("x")}, {"k", boolean()}}),
       object_with({{"a", constant("y")}, {"n", null()}}), "{a:\"x\" | \"y\",k:bool,n:null}"},
      {object_with({{"o", object_with({{"x", number()}})}}),
       object_with({{"o", object_with({{"y", date()}})}}), "{o:{x:number,y:date}}"},
      {object_with({{"o", object_with({{"x", number()}})}}), object_with({{"o", number()}}),
       "{o:any}"},
      {object_with({{"list", array_of(number())}}), object_with({{"list", array_of(string())}}),
       "{list:any[]}"},
  };
  for (const auto& c : cases) {
    // The listings are taken as text before the merge. Holding a second handle to the map would
    // not do, as it would change along with the operand.
    const std::string a_before = fields_of(c.a);
    const std::string b_before = fields_of(c.b);
    const VariableType merged = variable_type_merge(c.a, c.b);
    EXPECT_EQ(fields_of(merged), c.fields) << a_before << " with " << b_before;
    // Neither side is changed: the union is a new map.
    EXPECT_EQ(fields_of(c.a), a_before);
    EXPECT_EQ(fields_of(c.b), b_before);
    // These compare handles, so even {} with {} must produce its own map. If the result shared a
    // map with an operand, a later insert into one would show up in the other.
    EXPECT_NE(merged.as<VariableType::Object>()->fields, c.a.as<VariableType::Object>()->fields);
    EXPECT_NE(merged.as<VariableType::Object>()->fields, c.b.as<VariableType::Object>()->fields);
  }
}

// Unlike merge_arrays, merge_objects has no shortcut for identical operands, so it opens the same
// map twice and holds both reads while it merges the fields. This would hang or fail if a second
// read of an open map were not allowed.
TEST(VariableTypeMerge, ObjectWithItselfReadsTheOneMapTwice) {
  const VariableType object = object_with({{"a", number()}, {"b", array_of(string())}});
  const VariableType merged = variable_type_merge(object, object);
  EXPECT_EQ(fields_of(merged), "{a:number,b:string[]}");
}

// One list type sits under a different name on each side. Both fields reach the result through
// variable_type_clone, one from the first loop of merge_objects and one from the second, and both
// must still point to the original element.
TEST(VariableTypeMerge, FieldsOfOneSideKeepTheirSharedTypes) {
  const VariableType list = array_of(number());
  const VariableType a = object_with({{"only_a", list}});
  const VariableType b = object_with({{"only_b", list}});
  const VariableType merged = variable_type_merge(a, b);
  // The read result has to stay in scope while the pointers returned by find are in use, as they
  // point into the map.
  const auto fields = merged.as<VariableType::Object>()->fields->read();
  const auto& element = list.as<VariableType::Array>()->element;
  EXPECT_EQ(fields->find("only_a")->as<VariableType::Array>()->element, element);
  EXPECT_EQ(fields->find("only_b")->as<VariableType::Array>()->element, element);
}

// Each check compares handles, not contents. This pins down when a merge may reuse a payload and
// when it has to build a new one.
TEST(VariableTypeMerge, SharesWhatItCan) {
  // Arrays with one element type keep sharing it.
  const VariableType a = array_of(number());
  // The clone shares its element with `a`, which is what leads merge_arrays into its shortcut for
  // equal handles.
  const VariableType b = variable_type_clone(a);
  const VariableType same = variable_type_merge(a, b);
  EXPECT_EQ(same.as<VariableType::Array>()->element, a.as<VariableType::Array>()->element);
  // Equal element types that are two objects give a new element.
  const VariableType other = array_of(number());
  // Here the elements are two number types under separate handles, so number is merged with number
  // and wrapped again. The text stays number[] while the handle changes.
  const VariableType joined = variable_type_merge(a, other);
  EXPECT_NE(joined.as<VariableType::Array>()->element, a.as<VariableType::Array>()->element);
  EXPECT_EQ(show(joined), "number[]");

  // A constant joined with an equal constant keeps the first text.
  const VariableType x = constant("x");
  const VariableType kept = variable_type_merge(x, constant("x"));
  // A result built from a fresh copy of "x" would print the same but fail here.
  EXPECT_EQ(kept.as<VariableType::Const>()->text, x.as<VariableType::Const>()->text);
}

}  // namespace
}  // namespace qel::types
