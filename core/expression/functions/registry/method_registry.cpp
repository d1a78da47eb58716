#include "core/expression/functions/registry/method_registry.h"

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

FunctionImplementationPtr implementation_of(DateMethod method) {
  const std::string_view name = date_method_name(method);
  if (const std::optional<DateComparison> comparison = date_comparison_of(method)) {
    return make_implementation<StatefulSlotImplementation<DateComparison>>(date_comparison_slot(),
                                                                           *comparison, name);
  }
  if (const std::optional<DateGetter> getter = date_getter_of(method)) {
    return make_implementation<StatefulSlotImplementation<DateGetter>>(date_getter_slot(),
                                                                       *getter, name);
  }
  return make_implementation<SlotImplementation>(date_method_slot(method), name);
}

FunctionDefinitionPtr build_method(DateMethod method) {
  using M = DateMethod;
  FunctionImplementationPtr implementation = implementation_of(method);
  switch (method) {
    case M::Add:
    case M::Sub:
      return overloaded(
          {{{date(), string()}, date()}, {{date(), number(), duration_unit()}, date()}},
          std::move(implementation));
    case M::Set:
      return single({date(), duration_unit(), number()}, date(), std::move(implementation));
    case M::Format:
      return overloaded({{{date()}, string()}, {{date(), string()}, string()}},
                        std::move(implementation));
    case M::StartOf:
    case M::EndOf: return single({date(), duration_unit()}, date(), std::move(implementation));
    case M::Diff:
      return overloaded(
          {{{date(), date()}, number()}, {{date(), date(), duration_unit()}, number()}},
          std::move(implementation));
    case M::Tz: return single({date(), string()}, date(), std::move(implementation));
    case M::IsSame:
    case M::IsBefore:
    case M::IsAfter:
    case M::IsSameOrBefore:
    case M::IsSameOrAfter:
      return overloaded(
          {{{date(), date()}, boolean()}, {{date(), date(), duration_unit()}, boolean()}},
          std::move(implementation));
    case M::Second:
    case M::Minute:
    case M::Hour:
    case M::Day:
    case M::DayOfYear:
    case M::Week:
    case M::Weekday:
    case M::Month:
    case M::Quarter:
    case M::Year:
    case M::Timestamp: return single({date()}, number(), std::move(implementation));
    case M::OffsetName: return single({date()}, string(), std::move(implementation));
    case M::IsValid:
    case M::IsYesterday:
    case M::IsToday:
    case M::IsTomorrow:
    case M::IsLeapYear: return single({date()}, boolean(), std::move(implementation));
  }
  return {};
}

}  // namespace

MethodRegistry::MethodRegistry() {
  for (std::size_t i = 0; i < methods_.size(); ++i) {
    methods_[i] = build_method(static_cast<DateMethod>(i));
  }
}

const MethodRegistry& MethodRegistry::for_this_thread() {
  thread_local const MethodRegistry registry;
  return registry;
}

}  // namespace qel::expression
