/*
 * Pins down which definitions the function and method registries hand out: their signatures, their
 * parameter counts and how they are shared. `describe` turns a definition into one line of text,
 * and the table tests compare that line with a row found by enum value, so a shifted enumerator or
 * table row shows up as a mismatch. Other tests check that a thread gets the same definition on
 * repeated lookups, that threads do not share definitions, and which words the duration unit type
 * accepts.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/expression/functions/registry/function_registry.h"
#include "core/expression/functions/registry/method_registry.h"
#include "core/expression/functions/registry/signature_types.h"
#include "core/expression/vm/date/duration.h"

namespace qel::expression {
namespace {

// Each type's display text is appended to the same string, with a comma before every parameter but
// the first. An empty parameter list gives `() -> date`.
std::string signature_text(const std::vector<types::VariableType>& parameters,
                           const types::VariableType& return_type) {
  std::string out = "(";
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i != 0) {
      out += ", ";
    }
    types::variable_type_display(parameters[i], out);
  }
  out += ") -> ";
  types::variable_type_display(return_type, out);
  return out;
}

// "S (string) -> number" or "O (string) -> number; (any[]) -> number".
std::string describe(const FunctionDefinitionPtr& definition) {
  // An empty handle has to be caught first, because both casts below need an object to look at.
  if (!definition) {
    return "none";
  }
  if (const auto* single = dynamic_cast<const SingleSignatureFunction*>(definition.get())) {
    return "S " + signature_text(single->parameters(), single->return_type());
  }
  // The cast to a reference throws for a definition that is neither of the two classes, so a new
  // kind of definition fails the test instead of being described wrongly.
  const auto& overloaded = dynamic_cast<const OverloadedFunction&>(*definition);
  std::string out = "O ";
  for (std::size_t i = 0; i < overloaded.signatures().size(); ++i) {
    if (i != 0) {
      out += "; ";
    }
    out += signature_text(overloaded.signatures()[i].parameters,
                          overloaded.signatures()[i].return_type);
  }
  return out;
}

TEST(FunctionRegistry, InternalFunctions) {
  // Row i belongs to the enumerator with value i. The prefix matters as well as the types: O with
  // two signatures is a different definition class from S with one.
  constexpr std::string_view expected[] = {
      "O (string) -> number; (any[]) -> number",
      "O (string, string) -> bool; (any[], any) -> bool",
      "S (any[]) -> any[]",
      "S (string) -> string",
      "S (string) -> string",
      "S (string) -> string",
      "S (string, string) -> bool",
      "S (string, string) -> bool",
      "S (string, string) -> bool",
      "S (string, string) -> string[]",
      "O (string, string) -> number; (string[], string) -> number[]",
      "S (string, string) -> string[]",
      "S (number) -> number",
      "S (number[]) -> number",
      "S (number[]) -> number",
      "O (number[]) -> number; (date[]) -> date",
      "O (number[]) -> number; (date[]) -> date",
      "S (number) -> number",
      "S (number[]) -> number",
      "S (number[]) -> number",
      "S (number) -> number",
      "S (number) -> number",
      "O (number) -> number; (number, number) -> number",
      "O (number) -> number; (number, number) -> number",
      "S (any) -> bool",
      "S (any) -> string",
      "S (any) -> number",
      "S (any) -> bool",
      "S (any) -> string",
      "O (object) -> string[]; (any[]) -> number[]",
      "S (object) -> any[]",
      "O () -> date; (any) -> date; (any, string) -> date",
  };
  // Ties the table to 32 rows at compile time, so a row dropped or added by accident does not
  // silently change what the loop covers.
  static_assert(std::size(expected) == 32);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto function = static_cast<InternalFunction>(i);
    EXPECT_EQ(describe(function_registry_get(function)), expected[i])
        << internal_function_name(function);
  }
  struct Counts {
    InternalFunction function;
    std::uint32_t required;
    std::uint32_t optional;
  };
  // The counts follow from the overloads: the shortest gives the required count and the longest
  // adds the optional ones. `Date` has signatures of 0, 1 and 2 parameters, so 0 required and 2
  // optional; both signatures of `Contains` take 2, so nothing is optional.
  for (const Counts& c : {Counts{InternalFunction::Len, 1, 0}, Counts{InternalFunction::Date, 0, 2},
                          Counts{InternalFunction::Round, 1, 1},
                          Counts{InternalFunction::Contains, 2, 0},
                          Counts{InternalFunction::Upper, 1, 0}}) {
    const FunctionDefinitionPtr definition = function_registry_get(c.function);
    EXPECT_EQ(definition->required_param_count(), c.required);
    EXPECT_EQ(definition->optional_param_count(), c.optional);
  }
}

TEST(FunctionRegistry, DeprecatedFunctions) {
  // Rows 0 to 8 give numbers, rows 9 to 11 are the parts returned as text, and the last two take a
  // unit. That unit is a plain string here, not the DurationUnit enumeration the methods use.
  constexpr std::string_view expected[] = {
      "S (any) -> number", "S (any) -> number", "S (any) -> number", "S (any) -> number",
      "S (any) -> number", "S (any) -> number", "S (any) -> number", "S (any) -> number",
      "S (any) -> number", "S (any) -> string", "S (any) -> string", "S (any) -> string",
      "S (any, string) -> number", "S (any, string) -> number",
  };
  static_assert(std::size(expected) == 14);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto function = static_cast<DeprecatedFunction>(i);
    EXPECT_EQ(describe(function_registry_get(function)), expected[i])
        << deprecated_function_name(function);
  }
}

// Closure kinds can be looked up like the others but give an empty handle, so callers must test
// the result before using it.
TEST(FunctionRegistry, ClosureFunctionsHaveNoDefinition) {
  for (std::size_t i = 0; i < closure_function_count; ++i) {
    EXPECT_FALSE(function_registry_get(static_cast<ClosureFunction>(i)));
  }
}

// Addresses are compared, not contents: two equal but separate definitions would fail the first
// check.
TEST(FunctionRegistry, OneDefinitionPerKindAndThread) {
  const FunctionDefinitionPtr first = function_registry_get(InternalFunction::Len);
  const FunctionDefinitionPtr second = function_registry_get(InternalFunction::Len);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_NE(function_registry_get(InternalFunction::Upper).get(),
            function_registry_get(InternalFunction::Lower).get());

  // Both registries of this thread exist before the other thread's are built and released, so
  // an address of the other thread's can never be reused here.
  const FunctionDefinitionPtr method_here = method_registry_get(DateMethod::Add);
  // Raw pointers are enough because they are only compared. The other thread's registries end with
  // that thread, so after the join these must not be dereferenced.
  const FunctionDefinition* elsewhere = nullptr;
  const FunctionDefinition* method_elsewhere = nullptr;
  std::thread([&] {
    elsewhere = function_registry_get(InternalFunction::Len).get();
    method_elsewhere = method_registry_get(DateMethod::Add).get();
  }).join();
  EXPECT_NE(elsewhere, first.get());
  EXPECT_NE(method_elsewhere, method_here.get());
}

TEST(MethodRegistry, DateMethods) {
  // Rows 0 to 7 are the methods with a slot of their own, rows 8 to 12 the comparisons that share
  // one function, and rows 13 to 29 the getters that share another. The receiver is counted as the
  // first parameter throughout.
  constexpr std::string_view expected[] = {
      "O (date, string) -> date; (date, number, DurationUnit) -> date",
      "O (date, string) -> date; (date, number, DurationUnit) -> date",
      "S (date, DurationUnit, number) -> date",
      "O (date) -> string; (date, string) -> string",
      "S (date, DurationUnit) -> date",
      "S (date, DurationUnit) -> date",
      "O (date, date) -> number; (date, date, DurationUnit) -> number",
      "S (date, string) -> date",
      "O (date, date) -> bool; (date, date, DurationUnit) -> bool",
      "O (date, date) -> bool; (date, date, DurationUnit) -> bool",
      "O (date, date) -> bool; (date, date, DurationUnit) -> bool",
      "O (date, date) -> bool; (date, date, DurationUnit) -> bool",
      "O (date, date) -> bool; (date, date, DurationUnit) -> bool",
      "S (date) -> number", "S (date) -> number", "S (date) -> number", "S (date) -> number",
      "S (date) -> number", "S (date) -> number", "S (date) -> number", "S (date) -> number",
      "S (date) -> number", "S (date) -> number", "S (date) -> number",
      "S (date) -> string",
      "S (date) -> bool", "S (date) -> bool", "S (date) -> bool", "S (date) -> bool",
      "S (date) -> bool",
  };
  static_assert(std::size(expected) == 30);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto method = static_cast<DateMethod>(i);
    EXPECT_EQ(describe(method_registry_get(method)), expected[i]) << date_method_name(method);
  }
}

TEST(MethodRegistry, ArityAndTypeTexts) {
  struct Counts {
    DateMethod method;
    std::uint32_t required;
    std::uint32_t optional;
  };
  // The receiver is part of the counts. `Add` takes (date, string) or (date, number,
  // DurationUnit), so 2 are required and 1 is optional; `Format` can be called with the date
  // alone, so 1 and 1.
  for (const Counts& c : {Counts{DateMethod::Add, 2, 1}, Counts{DateMethod::Format, 1, 1},
                          Counts{DateMethod::Tz, 2, 0}, Counts{DateMethod::IsLeapYear, 1, 0}}) {
    const FunctionDefinitionPtr definition = method_registry_get(c.method);
    EXPECT_EQ(definition->required_param_count(), c.required) << date_method_name(c.method);
    EXPECT_EQ(definition->optional_param_count(), c.optional) << date_method_name(c.method);
  }
  EXPECT_EQ(method_registry_get(DateMethod::IsSame)->return_type_text(), "bool");
  EXPECT_EQ(method_registry_get(DateMethod::IsValid)->return_type_text(), "bool");
  // Index 2 exists only in the longer overload of `Diff`, which makes its text Optional.
  EXPECT_EQ(method_registry_get(DateMethod::Diff)->param_type_text(2), "Optional<DurationUnit>");
  EXPECT_EQ(method_registry_get(DateMethod::Set)->param_type_text(1), "DurationUnit");
  // Both overloads of `Add` have a parameter at index 1 but with different types, so the text
  // joins them and is not Optional.
  EXPECT_EQ(method_registry_get(DateMethod::Add)->param_type_text(1), "string | number");
  EXPECT_NE(method_registry_get(DateMethod::Add).get(), method_registry_get(DateMethod::Sub).get());
}

TEST(MethodRegistry, DurationUnitAcceptsItsWordsOnly) {
  const types::VariableType unit = signature_types::duration_unit();
  EXPECT_EQ(duration_unit_words().size(), 32u);
  for (std::string_view word : duration_unit_words()) {
    EXPECT_TRUE(types::variable_type_satisfies(types::variable_type_const(word), unit)) << word;
  }
  // Case matters: the capitalised word is not in the list, so its constant type is refused.
  EXPECT_FALSE(types::variable_type_satisfies(types::variable_type_const("Day"), unit));
  // A string whose value is not known passes, so a unit taken from a variable gets through the
  // type check and its word can only be judged when the call runs.
  EXPECT_TRUE(types::variable_type_satisfies(signature_types::string(), unit));
}

// The same name has two contracts: the function takes any value and returns a number, while the
// method takes a date and returns a date.
TEST(FunctionRegistry, EndOfDiffersBetweenFunctionAndMethod) {
  EXPECT_EQ(describe(function_registry_get(DeprecatedFunction::EndOf)), "S (any, string) -> number");
  EXPECT_EQ(describe(method_registry_get(DateMethod::EndOf)), "S (date, DurationUnit) -> date");
}

}  // namespace
}  // namespace qel::expression
