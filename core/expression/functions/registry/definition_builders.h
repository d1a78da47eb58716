#pragma once

// What one row of a built-in table (function_table.h, method_table.h) becomes: its code wrapped
// as the definition's implementation, and its signatures as a definition of one signature or of
// several overloads tried in order.

#include <type_traits>
#include <vector>

#include "core/expression/functions/definition/function_definition.h"

namespace qel::expression {

using BuiltinFunction = FunctionResult (*)(Arguments arguments);

class BuiltinImplementation final : public FunctionImplementation {
 public:
  explicit BuiltinImplementation(BuiltinFunction function) noexcept : function_(function) {}

  FunctionResult invoke(Arguments arguments) const override { return function_(arguments); }

 private:
  BuiltinFunction function_;
};

// An implementation shared by several methods that tells them apart by a small state value.
template <class State>
class StatefulBuiltinImplementation final : public FunctionImplementation {
 public:
  using Function = FunctionResult (*)(Arguments, State);

  StatefulBuiltinImplementation(Function function, State state) noexcept
      : function_(function), state_(state) {}

  FunctionResult invoke(Arguments arguments) const override { return function_(arguments, state_); }

 private:
  Function function_;
  State state_;
};

FunctionImplementationPtr implementation_of(BuiltinFunction function);

// The state names the function's type, so that an overloaded function resolves to the form
// without an environment.
template <class State>
FunctionImplementationPtr implementation_of(
    FunctionResult (*function)(Arguments, std::type_identity_t<State>), State state) {
  return FunctionImplementationPtr::adopt(
      new StatefulBuiltinImplementation<State>(function, state));
}

// One signature makes a SingleSignatureFunction, several an OverloadedFunction.
FunctionDefinitionPtr builtin_definition(std::vector<FunctionSignature> signatures,
                                         FunctionImplementationPtr implementation);

}  // namespace qel::expression

// The definition of one table row, as an element of an initialiser list. The signature builders
// of registry/signature_types.h must be in scope where it is expanded.
#define QEL_BUILTIN_DEFINITION(kind, name, implementation, ...) \
  ::qel::expression::builtin_definition({__VA_ARGS__},           \
                                        ::qel::expression::implementation_of implementation),
