#include "core/expression/functions/registry/function_registry.h"

#include <utility>
#include <vector>

#include "core/expression/functions/registry/definition_builders.h"
#include "core/expression/functions/registry/implementation_slots.h"
#include "core/expression/functions/registry/signature_types.h"
#include "core/expression/functions/registry/slot_implementation.h"

namespace qel::expression {

namespace {

using types::VariableType;
using namespace signature_types;

// Short names: the tables below use them on almost every line.
constexpr auto single = single_signature;
constexpr auto overloaded = overloaded_signatures;

FunctionDefinitionPtr build_internal(InternalFunction function) {
  using F = InternalFunction;
  FunctionImplementationPtr implementation = make_implementation<SlotImplementation>(
      internal_function_slot(function), internal_function_name(function));
  switch (function) {
    case F::Len:
      return overloaded({{{string()}, number()}, {{array_of(any())}, number()}},
                        std::move(implementation));
    case F::Contains:
      return overloaded({{{string(), string()}, boolean()}, {{array_of(any()), any()}, boolean()}},
                        std::move(implementation));
    case F::Flatten: return single({array_of(any())}, array_of(any()), std::move(implementation));
    case F::Upper:
    case F::Lower:
    case F::Trim: return single({string()}, string(), std::move(implementation));
    case F::StartsWith:
    case F::EndsWith:
    case F::Matches: return single({string(), string()}, boolean(), std::move(implementation));
    case F::Extract:
    case F::Split: return single({string(), string()}, array_of(string()), std::move(implementation));
    case F::FuzzyMatch:
      return overloaded({{{string(), string()}, number()},
                         {{array_of(string()), string()}, array_of(number())}},
                        std::move(implementation));
    case F::Abs:
    case F::Rand:
    case F::Floor:
    case F::Ceil: return single({number()}, number(), std::move(implementation));
    case F::Sum:
    case F::Avg:
    case F::Median:
    case F::Mode: return single({array_of(number())}, number(), std::move(implementation));
    case F::Min:
    case F::Max:
      return overloaded({{{array_of(number())}, number()}, {{array_of(date())}, date()}},
                        std::move(implementation));
    case F::Round:
    case F::Trunc:
      return overloaded({{{number()}, number()}, {{number(), number()}, number()}},
                        std::move(implementation));
    case F::IsNumeric:
    case F::Bool: return single({any()}, boolean(), std::move(implementation));
    case F::String:
    case F::Type: return single({any()}, string(), std::move(implementation));
    case F::Number: return single({any()}, number(), std::move(implementation));
    case F::Keys:
      return overloaded({{{object()}, array_of(string())}, {{array_of(any())}, array_of(number())}},
                        std::move(implementation));
    case F::Values: return single({object()}, array_of(any()), std::move(implementation));
    case F::Date:
      return overloaded({{{}, date()}, {{any()}, date()}, {{any(), string()}, date()}},
                        std::move(implementation));
  }
  return {};
}

FunctionDefinitionPtr build_deprecated(DeprecatedFunction function) {
  using F = DeprecatedFunction;
  FunctionImplementationPtr implementation = make_implementation<SlotImplementation>(
      deprecated_function_slot(function), deprecated_function_name(function));
  switch (function) {
    case F::Date:
    case F::Time:
    case F::Duration:
    case F::Year:
    case F::DayOfWeek:
    case F::DayOfMonth:
    case F::DayOfYear:
    case F::WeekOfYear:
    case F::MonthOfYear: return single({any()}, number(), std::move(implementation));
    case F::MonthString:
    case F::DateString:
    case F::WeekdayString: return single({any()}, string(), std::move(implementation));
    case F::StartOf:
    case F::EndOf: return single({any(), string()}, number(), std::move(implementation));
  }
  return {};
}

struct Lookup {
  const std::array<FunctionDefinitionPtr, internal_function_count>& internal;
  const std::array<FunctionDefinitionPtr, deprecated_function_count>& deprecated;

  FunctionDefinitionPtr operator()(InternalFunction f) const {
    return internal[static_cast<std::size_t>(f)];
  }
  FunctionDefinitionPtr operator()(DeprecatedFunction f) const {
    return deprecated[static_cast<std::size_t>(f)];
  }
  FunctionDefinitionPtr operator()(ClosureFunction) const { return {}; }
};

}  // namespace

FunctionRegistry::FunctionRegistry() {
  for (std::size_t i = 0; i < internal_.size(); ++i) {
    internal_[i] = build_internal(static_cast<InternalFunction>(i));
  }
  for (std::size_t i = 0; i < deprecated_.size(); ++i) {
    deprecated_[i] = build_deprecated(static_cast<DeprecatedFunction>(i));
  }
}

FunctionDefinitionPtr FunctionRegistry::get(const FunctionKind& kind) const {
  return std::visit(Lookup{internal_, deprecated_}, kind);
}

const FunctionRegistry& FunctionRegistry::for_this_thread() {
  thread_local const FunctionRegistry registry;
  return registry;
}

}  // namespace qel::expression
