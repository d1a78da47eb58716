/*
 * Pins down how function definitions answer the static type check: the arity figures, the error
 * texts, the chosen return type and the printed parameter types, first for one signature and then
 * for overloads. Small helpers build a definition around a stub implementation, and the tests
 * query it through the base class pointer. The stub matters only in the last test, which runs call
 * itself; the others look at types alone.
 */
#include "core/expression/functions/definition/function_definition.h"

#include <gtest/gtest.h>

#include <string>

#include "core/expression/functions/registry/signature_types.h"
#include "core/expression/functions/registry/definition_builders.h"

namespace qel::expression {
namespace {

using types::VariableType;
using namespace signature_types;

// Answers with the number of values received, so a test can see that call handed all of them over.
FunctionResult count_arguments(Arguments arguments) {
  return types::Variable(types::Decimal::from_uint64(arguments.size()));
}

FunctionResult always_fails(Arguments) { return std::unexpected(FunctionError{"Broken"}); }

// The default is enough for the type checks, which never invoke it.
FunctionImplementationPtr implementation(BuiltinFunction function = count_arguments) {
  return implementation_of(function);
}

FunctionDefinitionPtr single(std::vector<VariableType> parameters, VariableType return_type) {
  return FunctionDefinitionPtr::adopt(
      new SingleSignatureFunction(std::move(parameters), std::move(return_type), implementation()));
}

FunctionDefinitionPtr overloaded(std::vector<FunctionSignature> signatures) {
  return FunctionDefinitionPtr::adopt(new OverloadedFunction(std::move(signatures), implementation()));
}

std::string text(const VariableType& type) { return type_display_text(type); }

TEST(SingleSignatureFunction, ChecksArityAndArgumentTypes) {
  const auto definition = single({string(), string()}, boolean());
  EXPECT_EQ(definition->required_param_count(), 2u);
  EXPECT_EQ(definition->optional_param_count(), 0u);

  const VariableType one_string[] = {string()};
  // With one of two arguments given, the arity text is the only error: the argument that is
  // present fits, and the missing one gets no entry of its own. The return type is reported all
  // the same.
  const TypeCheckResult short_call = definition->check_types(one_string);
  EXPECT_EQ(short_call.general_error, "Expected `2` arguments, got `1`.");
  EXPECT_TRUE(short_call.argument_errors.empty());
  EXPECT_EQ(text(short_call.return_type), "bool");

  const VariableType number_then_string[] = {number(), string()};
  // The count is right here, so the general error stays empty and the mismatch is listed under its
  // argument index, 0.
  const TypeCheckResult mistyped = definition->check_types(number_then_string);
  EXPECT_FALSE(mistyped.general_error.has_value());
  ASSERT_EQ(mistyped.argument_errors.size(), 1u);
  EXPECT_EQ(mistyped.argument_errors[0].first, 0u);
  EXPECT_EQ(mistyped.argument_errors[0].second,
            "Argument of type `number` is not assignable to parameter of type `string`.");
  EXPECT_EQ(text(mistyped.return_type), "bool");

  // Arguments beyond the parameters are not examined.
  const VariableType three[] = {string(), string(), boolean()};
  const TypeCheckResult long_call = definition->check_types(three);
  EXPECT_EQ(long_call.general_error, "Expected `2` arguments, got `3`.");
  EXPECT_TRUE(long_call.argument_errors.empty());

  // A constant text satisfies a string parameter, and so does an argument whose type is any.
  const VariableType fitting[] = {types::variable_type_const("x"), any()};
  const TypeCheckResult fits = definition->check_types(fitting);
  EXPECT_FALSE(fits.general_error.has_value());
  EXPECT_TRUE(fits.argument_errors.empty());
}

TEST(SingleSignatureFunction, TypeTexts) {
  const auto definition = single({number(), array_of(string()), duration_unit()}, date());
  EXPECT_EQ(definition->required_param_count(), 3u);
  EXPECT_EQ(definition->param_type_text(0), "number");
  EXPECT_EQ(definition->param_type_text(1), "string[]");
  EXPECT_EQ(definition->param_type_text(2), "DurationUnit");
  // Index 3 is one past the last parameter: the text form answers "never" and the type form
  // answers with no value.
  EXPECT_EQ(definition->param_type_text(3), "never");
  ASSERT_TRUE(definition->param_type(1).has_value());
  EXPECT_EQ(text(*definition->param_type(1)), "string[]");
  EXPECT_FALSE(definition->param_type(3).has_value());
  EXPECT_EQ(text(definition->return_type()), "date");
  EXPECT_EQ(definition->return_type_text(), "date");
}

TEST(OverloadedFunction, FirstMatchingSignatureWins) {
  // The signatures differ only in their parameter, so a string takes the first and a bool takes
  // neither.
  const auto definition = overloaded({{{string()}, number()}, {{array_of(any())}, number()}});
  const VariableType with_string[] = {string()};
  const TypeCheckResult matched = definition->check_types(with_string);
  EXPECT_FALSE(matched.general_error.has_value());
  EXPECT_TRUE(matched.argument_errors.empty());
  EXPECT_EQ(text(matched.return_type), "number");

  const VariableType with_bool[] = {boolean()};
  const TypeCheckResult unmatched = definition->check_types(with_bool);
  ASSERT_EQ(unmatched.argument_errors.size(), 1u);
  EXPECT_EQ(unmatched.argument_errors[0].first, 0u);
  // The parameter text joins what the overloads accept at this position, while the general error
  // prints each signature on its own line in declaration order.
  EXPECT_EQ(unmatched.argument_errors[0].second,
            "Argument of type `bool` is not assignable to parameter of type `string | any[]`.");
  EXPECT_EQ(unmatched.general_error,
            "No function overload matches provided arguments. Available overloads:\n"
            "`(string) -> number`\n"
            "`(any[]) -> number`");
  // With no signature matched there is no return type to take, and the result keeps its initial
  // null.
  EXPECT_EQ(text(unmatched.return_type), "null");
}

TEST(OverloadedFunction, ArityTextStaysWhenASignatureMatches) {
  const auto definition =
      overloaded({{{number()}, number()}, {{number(), number()}, number()}});
  const VariableType three[] = {number(), number(), number()};
  // Only the positions that both sides have are compared. The one-parameter signature therefore
  // matches three numbers by looking at the first, and the return type comes from it although the
  // count is reported as wrong.
  const TypeCheckResult result = definition->check_types(three);
  EXPECT_EQ(result.general_error, "Expected `1 - 2` arguments, got `3`.");
  EXPECT_TRUE(result.argument_errors.empty());
  EXPECT_EQ(text(result.return_type), "number");

  EXPECT_EQ(definition->param_type_text(0), "number");
  // Only one of the two signatures reaches index 1, which makes its text optional; index 0 is in
  // both and prints plainly.
  EXPECT_EQ(definition->param_type_text(1), "Optional<number>");
  EXPECT_EQ(definition->param_type_text(2), "never");
  EXPECT_FALSE(definition->param_type(2).has_value());
  EXPECT_EQ(definition->required_param_count(), 1u);
  EXPECT_EQ(definition->optional_param_count(), 1u);
}

TEST(OverloadedFunction, EmptyFirstSignatureMatchesEverything) {
  const auto definition =
      overloaded({{{}, date()}, {{any()}, date()}, {{any(), string()}, date()}});
  EXPECT_EQ(definition->required_param_count(), 0u);
  EXPECT_EQ(definition->optional_param_count(), 2u);
  const VariableType odd[] = {boolean(), number(), null(), array_of(date())};
  // A signature without parameters has nothing to compare, so it accepts these four unrelated
  // types. Only the arity text, from the range 0 to 2, shows that the call does not fit.
  const TypeCheckResult result = definition->check_types(odd);
  EXPECT_EQ(result.general_error, "Expected `0 - 2` arguments, got `4`.");
  EXPECT_TRUE(result.argument_errors.empty());
  EXPECT_EQ(text(result.return_type), "date");
  EXPECT_EQ(definition->param_type_text(1), "Optional<string>");
  // Three equal return types print as one.
  EXPECT_EQ(definition->return_type_text(), "date");
}

TEST(OverloadedFunction, UnmatchedArgumentsAgainstEverySignature) {
  const auto definition = overloaded(
      {{{string(), string()}, number()}, {{array_of(string()), string()}, array_of(number())}});
  const VariableType arguments[] = {number(), string(), boolean()};
  const TypeCheckResult result = definition->check_types(arguments);
  // The string at index 1 fits both signatures and is not listed; the errors are for indexes 0 and
  // 2.
  ASSERT_EQ(result.argument_errors.size(), 2u);
  EXPECT_EQ(result.argument_errors[0].second,
            "Argument of type `number` is not assignable to parameter of type `string | string[]`.");
  // No signature has a third parameter.
  EXPECT_EQ(result.argument_errors[1].first, 2u);
  EXPECT_EQ(result.argument_errors[1].second,
            "Argument of type `bool` is not assignable to parameter of type `never`.");
  // The text keeps both return types apart, whereas merging number with number[] into a single
  // type gives any.
  EXPECT_EQ(definition->return_type_text(), "number | number[]");
  EXPECT_EQ(text(definition->return_type()), "any");
}

TEST(OverloadedFunction, WithoutSignatures) {
  const auto definition = overloaded({});
  EXPECT_EQ(definition->required_param_count(), 0u);
  EXPECT_EQ(definition->optional_param_count(), 0u);
  // Without signatures the type form is null but the text form is "never"; callers must not expect
  // the two to agree.
  EXPECT_EQ(text(definition->return_type()), "null");
  EXPECT_EQ(definition->return_type_text(), "never");
  EXPECT_EQ(definition->param_type_text(0), "never");
  const TypeCheckResult result = definition->check_types({});
  // This text takes precedence over any arity message, even for a call without arguments.
  EXPECT_EQ(result.general_error, "No implementation");
  EXPECT_EQ(text(result.return_type), "null");
}

TEST(OverloadedFunction, ParamTypeIsTheUnion) {
  const auto definition = overloaded({{{date(), string()}, date()},
                                      {{date(), number(), duration_unit()}, date()}});
  // Index 1 is a string in one overload and a number in the other: the text names both and the
  // merged type widens to any.
  EXPECT_EQ(definition->param_type_text(1), "string | number");
  EXPECT_EQ(text(*definition->param_type(1)), "any");
  EXPECT_EQ(text(*definition->param_type(0)), "date");
  // Optional appears in the text only; param_type returns the bare type for the same index.
  EXPECT_EQ(definition->param_type_text(2), "Optional<DurationUnit>");
  EXPECT_EQ(text(*definition->param_type(2)), "DurationUnit");
}

TEST(FunctionDefinition, CallPassesTheImplementationResultThrough) {
  const auto definition = single({any()}, number());
  // Two values go to a definition with one parameter, and both must arrive, because call checks
  // neither count nor types.
  const types::Variable values[] = {types::Variable(), types::Variable(true)};
  const FunctionResult result = definition->call(values);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result->as_number(), types::Decimal::from_uint64(2));

  const auto failing = FunctionDefinitionPtr::adopt(
      new SingleSignatureFunction({}, number(), implementation(always_fails)));
  // The error, too, comes back exactly as the implementation made it.
  EXPECT_EQ(failing->call({}).error(), FunctionError{"Broken"});
}

}  // namespace
}  // namespace qel::expression
