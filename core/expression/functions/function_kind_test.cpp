/*
 * Tests that names and kinds of functions and date methods map to each other in both directions.
 * Two tests walk whole enums by number and so cover new table rows without being edited, while the
 * other two pin chosen spellings and names that must not resolve.
 */
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "core/expression/functions/function_kind.h"
#include "core/expression/functions/method_kind.h"

namespace qel::expression {
namespace {

// Resolution finds a kind only by its own name: a call name written twice in the tables, in one
// family or across two, would resolve to the wrong function.
TEST(FunctionKind, EveryCallNameResolvesToItsOwnKind) {
  // Shared by the three loops below, so a name repeated in another family is caught as well as one
  // repeated within a family.
  std::set<std::string_view> seen;
  // Taking a FunctionKind lets one lambda serve all three enums, each converting to its own
  // variant alternative.
  const auto check = [&](FunctionKind kind) {
    const std::string_view name = function_kind_name(kind);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(seen.insert(name).second) << name;
    // Comparing variants checks the family as well as the number, so a match in the wrong family
    // fails even if the numbers agree.
    EXPECT_EQ(resolve_function_name(name), kind) << name;
  };
  // The casts reach every kind because the enumerators are generated without explicit values and
  // run from 0 to count - 1.
  for (std::size_t i = 0; i < internal_function_count; ++i) check(static_cast<InternalFunction>(i));
  for (std::size_t i = 0; i < deprecated_function_count; ++i) check(static_cast<DeprecatedFunction>(i));
  for (std::size_t i = 0; i < closure_function_count; ++i) check(static_cast<ClosureFunction>(i));
}

TEST(FunctionKind, DisplayAndResolution) {
  EXPECT_EQ(function_kind_name(InternalFunction::StartsWith), "startsWith");
  EXPECT_EQ(function_kind_name(DeprecatedFunction::WeekdayString), "weekdayString");
  EXPECT_EQ(function_kind_name(ClosureFunction::FlatMap), "flatMap");
  EXPECT_EQ(function_kind_debug_name(InternalFunction::Date), "Date");
  EXPECT_EQ(function_kind_debug_name(InternalFunction::Bool), "Bool");
  EXPECT_EQ(function_kind_debug_name(DeprecatedFunction::WeekdayString), "WeekdayString");
  EXPECT_EQ(function_kind_debug_name(ClosureFunction::FlatMap), "FlatMap");
  // Two families have an enumerator named Date; only the call names "d" and "date" tell them
  // apart.
  EXPECT_EQ(resolve_function_name("d"), FunctionKind(InternalFunction::Date));
  EXPECT_EQ(resolve_function_name("date"), FunctionKind(DeprecatedFunction::Date));
  EXPECT_EQ(resolve_function_name("map"), FunctionKind(ClosureFunction::Map));
  EXPECT_EQ(resolve_function_name("startOf"), FunctionKind(DeprecatedFunction::StartOf));
  // These cover the empty text, wrong case, a trailing space, and "add" and "isValid", which are
  // names of date methods and not of functions.
  for (std::string_view unknown : {"", "Len", "LEN", "len ", "foo", "add", "isValid", "$"}) {
    EXPECT_FALSE(resolve_function_name(unknown).has_value()) << unknown;
  }
}

TEST(MethodKind, EveryCallNameResolvesToItsOwnMethod) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < date_method_count; ++i) {
    const auto method = static_cast<DateMethod>(i);
    const std::string_view name = date_method_name(method);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(seen.insert(name).second) << name;
    EXPECT_EQ(method_kind_name(MethodKind(method)), name);
    // The expected value is a bare DateMethod, as resolve_method_name returns the enum and not a
    // MethodKind.
    EXPECT_EQ(resolve_method_name(name), method) << name;
  }
}

TEST(MethodKind, DisplayAndResolution) {
  EXPECT_EQ(date_method_name(DateMethod::IsSameOrAfter), "isSameOrAfter");
  EXPECT_EQ(method_kind_debug_name(DateMethod::IsSameOrAfter), "IsSameOrAfter");
  EXPECT_EQ(method_kind_debug_name(DateMethod::Tz), "Tz");
  // The same text also names a deprecated function, so the result depends on which resolver is
  // asked.
  EXPECT_EQ(resolve_method_name("startOf"), DateMethod::StartOf);
  // "len" exists only as a function, and "isleapyear" differs from a real method name only in
  // case.
  for (std::string_view unknown : {"", "Add", "nope", "len", "isleapyear"}) {
    EXPECT_FALSE(resolve_method_name(unknown).has_value()) << unknown;
  }
}

}  // namespace
}  // namespace qel::expression
