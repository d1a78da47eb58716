/*
 * Runs whole expressions through an Isolate and compares the outcome, value or error, as text. The
 * state under test is the environment, the "$" member that a reference writes into it, and the
 * reference values kept for reuse. A unary run reads "$", so the environment or a reference has to
 * be set first. Setting or clearing the environment drops the kept references, while a failed run
 * leaves the isolate ready for the next one.
 */
#include "core/expression/isolate/isolate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/types/variable/dotted_path.h"
#include "core/types/variable/test_values.h"

namespace qel::expression {
namespace {

using types::testing::value_of;

// Folds value and error into one string, so a table can list both kinds of outcome in a single
// column.
std::string shown(const std::expected<types::Variable, IsolateError>& result) {
  return result ? types::variable_display_text(*result) : "error: " + isolate_error_text(result.error());
}

// Unary runs give a plain bool rather than a Variable, hence the second overload.
std::string shown(const std::expected<bool, IsolateError>& result) {
  return result ? (*result ? "true" : "false") : "error: " + isolate_error_text(result.error());
}

TEST(IsolateTest, StaysUsableAfterEveryKindOfError) {
  Isolate isolate;
  isolate.set_environment(value_of(R"({"a": 2})"));
  // One isolate takes these steps in order, with successes placed between the failures, so
  // anything a failed stage left behind would show in a later result. For example, "a && b" stops
  // in the lexer, and the next step must still give 2 * 3 = 6.
  const std::pair<std::string_view, std::string_view> steps[] = {
      {"1 +", "error: Parser error: Unexpected end of unary expression at (3, 3)"},
      {"1 + 1", "2"},
      {"a && b", "error: Lexer error: Unmatched symbol: & at 2"},
      {"a * 3", "6"},
      {"len()", "error: Compiler error: Invalid function call `len`: Invalid number of arguments"},
      {"a", "2"},
      {"a < 'x'", "error: VM error: Opcode Compare: Unsupported type"},
      {"map([1, 2], # * a)", "[2,4]"},
      {"all([1, 'x'], # > 0)", "error: VM error: Opcode Compare: Unsupported type"},
      {"count([1, 2, 3], # > 1)", "2"},
      {"foo(1)", "error: Parser error: Incomplete parser output"},
      {"", "error: Parser error: Unexpected end of unary expression at (0, 0)"},
      {"a", "2"},
  };
  for (const auto& [source, result] : steps) {
    EXPECT_EQ(shown(isolate.run_standard(source)), result) << source;
  }
}

TEST(IsolateTest, EvaluatesAgainstNullWithoutAnEnvironment) {
  Isolate isolate;
  // Without an environment the root itself is null, and a name looked up in it is null too, not an
  // error.
  EXPECT_EQ(shown(isolate.run_standard("a")), "null");
  EXPECT_EQ(shown(isolate.run_standard("$root")), "null");
  isolate.set_environment(value_of(R"({"a": 1})"));
  EXPECT_EQ(shown(isolate.run_standard("a")), "1");
  isolate.clear_environment();
  EXPECT_EQ(shown(isolate.run_standard("a")), "null");
}

TEST(IsolateTest, AssignmentsNeverChangeTheEnvironment) {
  Isolate isolate;
  isolate.set_environment(value_of(R"({"a": 1, "o": {"x": 1}})"));
  // Within the run the assigned values win: 2 + 5 = 7. The next run reads the environment again
  // and gets 1 + 1 = 2.
  EXPECT_EQ(shown(isolate.run_standard("a = 2; o.x = 5; a + o.x")), "7");
  EXPECT_EQ(shown(isolate.run_standard("a + o.x")), "2");
  EXPECT_EQ(types::variable_display_text(*isolate.environment()), R"({"a":1,"o":{"x":1}})");

  // The block's object holds the context's own object under a; extending it copies it first.
  const types::Variable context = value_of(R"({"o": {"x": 1}})");
  isolate.set_environment(context);
  // A source that ends in an assignment gives the object of its assigned names, here only a. In
  // the next check the list shows both sides: a has gained b, while o still holds x alone.
  EXPECT_EQ(shown(isolate.run_standard("a = o; a.b = 1")), R"({"a":{"x":1,"b":1}})");
  EXPECT_EQ(shown(isolate.run_standard("a = o; a.b = 1; [a, o]")), R"([{"x":1,"b":1},{"x":1}])");
  EXPECT_EQ(types::variable_display_text(context), R"({"o":{"x":1}})");
}

TEST(IsolateTest, RunsUnaryTestsOfTheDollarMember) {
  Isolate isolate;
  struct Case {
    std::string_view environment;
    std::string_view source;
    std::string_view result;
  };
  // A comma separates alternatives and "and" binds tighter. With "$" at -1, "> 1" fails but "< 0
  // and > -5" holds, so the test is true; at -6 the second half fails as well. A bare value such
  // as x is compared with "$" for equality, or for membership if it is an array. The interval
  // [1..5) takes in 1 and leaves out 5.
  const Case cases[] = {
      {R"({"$": 7})", "> 5", "true"},
      {R"({"$": 7})", "< 5", "false"},
      {R"({"$": "x"})", "> 5", "error: VM error: Opcode Compare: Unsupported type"},
      {R"({"$": 7})", "1 2", "error: Parser error: Incomplete parser output"},
      {R"({"$": "silver"})", "'gold', 'silver'", "true"},
      {R"({"$": 5})", "[1..5)", "false"},
      {R"({"$": 1})", "[1..5)", "true"},
      {R"({"$": 2})", "[1, 2]", "true"},
      {R"({"$": -1})", "> 1, < 0 and > -5", "true"},
      {R"({"$": -6})", "> 1, < 0 and > -5", "false"},
      {R"({"$": 1})", "in [1, 2] and not in [2]", "true"},
      {R"({"$": 1, "x": 1})", "x", "true"},
      {R"({"$": null})", "null", "true"},
      {R"({"$": 3})", "", "error: Parser error: Expected a literal at (0, 0)"},
  };
  for (const Case& c : cases) {
    // "$" is a member of the environment, so each case needs its own environment before the run.
    isolate.set_environment(value_of(c.environment));
    EXPECT_EQ(shown(isolate.run_unary(c.source)), c.result) << c.environment << " " << c.source;
  }
}

TEST(IsolateTest, ComputesEachReferenceOncePerEnvironment) {
  Isolate isolate;
  isolate.set_environment(value_of("5"));
  // The reference is computed first, 2 + 2 = 4, and stored as "$"; the unary test then compares
  // against that.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("2 + 2", "== 4")), "true");
  // A number environment became an object holding "$".
  EXPECT_EQ(types::variable_display_text(*isolate.environment()), R"({"$":4})");

  const types::Variable context = value_of(R"({"x": 1})");
  isolate.set_environment(context);
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x", "== 1")), "true");
  // The environment changes under the isolate (its object is the caller's); the reference keeps
  // the value of its first evaluation against this environment.
  types::object_map_entry(*(*context.as_object())->write(), "x") =
      types::Variable(types::Decimal::from_int64(2));
  // Computing x afresh would give 2 and make this false. True shows that the kept 1 was used,
  // although x itself already reads 2.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x", "== 1")), "true");
  EXPECT_EQ(types::variable_display_text(*isolate.environment()), R"({"x":2,"$":1})");
  // Another text is another reference.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x ", "== 1")), "false");

  // The reference runs before the test, so its parser error is the one returned. In the next check
  // the reference is good and the error comes from comparing a number with 'a'.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("1 +", "> 1")),
            "error: Parser error: Unexpected end of unary expression at (3, 3)");
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x", "> 'a'")),
            "error: VM error: Opcode Compare: Unsupported type");
}

// The values were computed against the environment they came from: a second context must never
// get the first one's value.
TEST(IsolateTest, ANewEnvironmentForgetsTheReferences) {
  Isolate isolate;
  isolate.set_environment(value_of(R"({"x": 1})"));
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x", "== 1")), "true");
  ASSERT_TRUE(isolate.get_reference("x").has_value());

  isolate.set_environment(value_of(R"({"x": 2})"));
  // The kept value goes as soon as the environment is set, not at the next run. The run below
  // therefore computes x again, and 2 == 1 is false.
  EXPECT_FALSE(isolate.get_reference("x").has_value());
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x", "== 1")), "false");
  EXPECT_EQ(types::variable_display_text(*isolate.environment()), R"({"x":2,"$":2})");

  isolate.clear_environment();
  EXPECT_FALSE(isolate.get_reference("x").has_value());
  // With no environment x evaluates to null, so "$" is null and the test holds.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("x", "== null")), "true");
}

TEST(IsolateTest, SetsAndGetsReferences) {
  Isolate isolate;
  // The free functions and the member functions work on the same isolate state, and the test mixes
  // them to show it. Asking for a reference that was not set gives an empty optional.
  EXPECT_FALSE(isolate_get_reference(isolate, "a").has_value());
  isolate.set_environment(value_of(R"({"a": [1, 2]})"));

  ASSERT_TRUE(isolate_set_reference(isolate, "a").has_value());
  EXPECT_EQ(shown(isolate.run_standard("$")), "[1,2]");
  const std::optional<types::Variable> kept = isolate_get_reference(isolate, "a");
  ASSERT_TRUE(kept.has_value());
  // Shared, not copied: the kept value is the context's own array.
  EXPECT_EQ(kept->as_array()->get(),
            (*isolate.environment()->as_object())->read()->find("a")->as_array()->get());

  // A failure is returned and changes nothing: neither "$" nor the map.
  const auto failed = isolate_set_reference(isolate, "a +");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(isolate_error_text(failed.error()),
            "Parser error: Unexpected end of unary expression at (3, 3)");
  EXPECT_FALSE(isolate.get_reference("a +").has_value());
  // "$" still holds the value of the last reference that succeeded.
  EXPECT_EQ(shown(isolate.run_standard("$")), "[1,2]");

  // A kept Program as the reference: its source text is the key.
  const auto reference = compile("len(a)", ParseFlavour::Standard);
  ASSERT_TRUE(reference.has_value());
  ASSERT_TRUE(isolate.set_reference(*reference).has_value());
  EXPECT_EQ(shown(isolate.run_standard("$")), "2");
  // If the key were missing, value_or turns that into a failed comparison instead of a read of an
  // empty optional.
  EXPECT_EQ(shown(isolate.get_reference("len(a)").value_or(types::Variable())), "2");
  // "a" was computed earlier against this environment. Setting it again still has to move "$" back
  // from 2 to the array.
  ASSERT_TRUE(isolate.set_reference("a").has_value());
  EXPECT_EQ(shown(isolate.run_standard("$")), "[1,2]");

  const auto test = compile("> 1", ParseFlavour::Unary);
  ASSERT_TRUE(test.has_value());
  // The text key "len(a)" gives 2, and 2 > 1 holds. The same compiled test then fails against the
  // array, which cannot be compared with a number.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("len(a)", *test)), "true");
  EXPECT_EQ(shown(isolate.run_unary_with_reference("a", *test)),
            "error: VM error: Opcode Compare: Unsupported type");
}

TEST(IsolateTest, SetsTheDollarMemberInPlace) {
  Isolate isolate;
  const types::Variable context = value_of(R"({"$": 0, "y": 3})");
  isolate.set_environment(context);
  // y is 3, so the old "$" of 0 is overwritten with 3 and the bare literal 3 matches it.
  EXPECT_EQ(shown(isolate.run_unary_with_reference("y", "3")), "true");
  // The object is shared with the caller's value, which sees the new "$": callers that must not
  // see it hand the isolate a copy.
  EXPECT_EQ(types::variable_display_text(context), R"({"$":3,"y":3})");
}

// "$" written into the object its value holds would make the object hold itself (a value that
// never ends and is never freed; the leak checker of the sanitizer build would see it).
TEST(IsolateTest, AReferenceThatHoldsTheEnvironmentGoesIntoACopy) {
  // Both values reach the environment's own object, the first directly and the second through an
  // array and an object. A check of the top level alone would miss the second.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"$root", R"({"x":1,"$":{"x":1}})"},
      {"[1, {a: $root}]", R"({"x":1,"$":[1,{"a":{"x":1}}]})"},
  };
  for (const auto& [reference, environment] : cases) {
    // A fresh isolate for each case keeps one reference's "$" out of the other's environment.
    Isolate isolate;
    const types::Variable context = value_of(R"({"x": 1})");
    isolate.set_environment(context);
    ASSERT_TRUE(isolate.set_reference(reference).has_value()) << reference;
    EXPECT_EQ(types::variable_display_text(*isolate.environment()), environment);
    EXPECT_EQ(types::variable_display_text(context), R"({"x":1})");
    // One source serves both shapes: the left side matches when "$" is the object, the right side
    // when it is the array.
    EXPECT_EQ(shown(isolate.run_unary("$root.$.x == 1 or $[1].a.x == 1")), "true") << reference;
  }
}

TEST(IsolateTest, AppliesItsLimitsToEveryRun) {
  Isolate isolate;
  // [1..1000] expands to a new array of 1000 elements: 1004 memory units.
  isolate.set_limits({.steps = 100, .memory_units = 1004});
  // Memory is just enough for the array, so the run gets as far as looping and then uses up its
  // 100 steps. Ten elements fit within the same limits.
  EXPECT_EQ(shown(isolate.run_standard("count([1..1000], true)")),
            "error: VM error: Opcode Jump: Evaluation exceeded its step limit");
  EXPECT_EQ(shown(isolate.run_standard("count([1..10], true)")), "10");
  // With steps to spare, 1000 elements use exactly 1004 units and pass, so the limit itself is
  // still allowed; one element more fails. The earlier runs do not count against this one, since
  // the budget starts anew with each run.
  isolate.set_limits({.steps = 100000, .memory_units = 1004});
  EXPECT_EQ(shown(isolate.run_standard("count([1..1000], true)")), "1000");
  EXPECT_EQ(shown(isolate.run_standard("count([1..1001], true)")),
            "error: VM error: Opcode Begin: Evaluation exceeded its memory limit");
}

}  // namespace
}  // namespace qel::expression
