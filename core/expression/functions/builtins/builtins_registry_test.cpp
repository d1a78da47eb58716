/*
 * Checks that the registry leads from each listed InternalFunction to the right implementation.
 * Every row looks up the definition by kind, calls it with arguments parsed from JSON and compares
 * the outcome as text. One simple call per function is enough here, since the aim is the wiring
 * and not the edge cases of each function.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/registry/function_registry.h"

namespace qel::expression {
namespace {

using testing::arguments_of;
using testing::outcome;

// Each implementation reaches the registry's definition under its own kind.
TEST(BuiltinsRegistry, CallsThroughTheDefinitions) {
  struct Case {
    InternalFunction function;
    const char* arguments;
    const char* expected;
  };
  // Related functions get inputs that tell them apart, so swapped entries would fail: 1.5 gives 1
  // for Floor and 2 for Ceil, and 1.25 to one place gives 1.3 for Round and 1.2 for Trunc. Quotes
  // in an expected text mark a String, which separates String's "1" from Number's 1.
  const Case cases[] = {
      {InternalFunction::Len, R"j(["abc"])j", "3"},
      {InternalFunction::Contains, R"j(["abc", "b"])j", "true"},
      {InternalFunction::Flatten, "[[[1], 2]]", "[1,2]"},
      {InternalFunction::Upper, R"j(["a"])j", R"j("A")j"},
      {InternalFunction::Lower, R"j(["A"])j", R"j("a")j"},
      {InternalFunction::Trim, R"j([" a "])j", R"j("a")j"},
      {InternalFunction::StartsWith, R"j(["ab", "a"])j", "true"},
      {InternalFunction::EndsWith, R"j(["ab", "a"])j", "false"},
      {InternalFunction::Matches, R"j(["ab", "b$"])j", "true"},
      {InternalFunction::Extract, R"j(["ab", "(b)"])j", R"j(["b","b"])j"},
      {InternalFunction::FuzzyMatch, R"j(["ab", "ba"])j", "0.5"},
      {InternalFunction::Split, R"j(["a b", " "])j", R"j(["a","b"])j"},
      {InternalFunction::Abs, "[-1]", "1"},
      {InternalFunction::Sum, "[[1, 2]]", "3"},
      {InternalFunction::Avg, "[[1, 2]]", "1.50"},
      {InternalFunction::Min, "[[2, 1]]", "1"},
      {InternalFunction::Max, "[[2, 1]]", "2"},
      {InternalFunction::Rand, "[0]", "0"},
      {InternalFunction::Median, "[[1, 3]]", "2"},
      {InternalFunction::Mode, "[[1, 1, 3]]", "1"},
      {InternalFunction::Floor, "[1.5]", "1"},
      {InternalFunction::Ceil, "[1.5]", "2"},
      {InternalFunction::Round, "[1.25, 1]", "1.3"},
      {InternalFunction::Trunc, "[1.25, 1]", "1.2"},
      {InternalFunction::IsNumeric, R"j(["1"])j", "true"},
      {InternalFunction::String, "[1]", R"j("1")j"},
      {InternalFunction::Number, R"j(["1"])j", "1"},
      {InternalFunction::Bool, R"j(["true"])j", "true"},
      {InternalFunction::Type, "[1]", R"j("number")j"},
      {InternalFunction::Keys, "[[5]]", "[0]"},
      {InternalFunction::Values, R"j([{"a": 1}])j", "[1]"},
  };
  for (const Case& row : cases) {
    const std::string name(internal_function_name(row.function));
    // Puts the function's name on any failure in this row.
    SCOPED_TRACE(name);
    const FunctionDefinitionPtr definition = function_registry_get(row.function);
    // A null definition ends the whole test here, before the call below would dereference it;
    // later rows are then not run.
    ASSERT_TRUE(definition);
    const std::vector<types::Variable> arguments = arguments_of(row.arguments);
    EXPECT_EQ(outcome(definition->call(arguments)), row.expected);
  }
}

}  // namespace
}  // namespace qel::expression
