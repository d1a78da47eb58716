// Calls of built-in functions and date methods through the per-thread registries.

#include <algorithm>
#include <string>

#include "core/expression/functions/registry/function_registry.h"
#include "core/expression/functions/registry/method_registry.h"
#include "core/expression/vm/call_charges.h"
#include "core/expression/vm/run_state.h"

namespace qel::expression::vm_detail {

namespace {

using types::Variable;

// A call spends the top-level sizes of its arguments, which it walks at least, and the work of
// its own beyond that (`extra_steps`), before it runs.
OpResult charge_arguments(RunState& state, std::span<const Variable> arguments,
                          std::uint64_t extra_steps) {
  // Spent apart: the extra steps may be saturated at the largest count.
  if (auto charged = state.spend(extra_steps); !charged) return charged;
  std::uint64_t work = 0;
  for (const Variable& argument : arguments) work += value_steps(argument);
  return state.spend(work);
}

std::string call_text(std::string_view what, std::string_view name, std::string_view outcome) {
  std::string text(what);
  text += " `";
  text += name;
  text += "` ";
  text += outcome;
  return text;
}

// Calls `definition` with the top `count` values, replacing them by the result.
// The values the call made are charged while its arguments still hold theirs, so that only the
// new ones count.
template <class WorkSteps>
OpResult call_with_top(RunState& state, const FunctionDefinition& definition, std::size_t count,
                       std::string_view what, std::string_view name, WorkSteps work_steps) {
  const std::size_t first = state.stack.size() - count;
  const std::span<const Variable> arguments(state.stack.data() + first, count);
  if (auto charged = charge_arguments(state, arguments, work_steps(arguments)); !charged) {
    return charged;
  }
  FunctionResult result = definition.call(arguments);
  if (!result) {
    return std::unexpected(
        state.fail(call_text(what, name, "failed: " + result.error().message)));
  }
  if (auto charged = state.build(made_value_units(*result)); !charged) return charged;
  state.stack.resize(first);
  state.push(std::move(*result));
  return {};
}

}  // namespace

OpResult run_call_function(RunState& state, const FunctionCallOperand& call) {
  const std::string_view name = function_kind_name(call.kind);
  const FunctionDefinitionPtr definition = function_registry_get(call.kind);
  if (!definition) {
    return std::unexpected(state.fail(call_text("Function", name, "not found")));
  }
  // With fewer values than asked for, all of them are the arguments.
  const std::size_t count = std::min<std::size_t>(call.arg_count, state.stack.size());
  return call_with_top(state, *definition, count, "Function", name,
                       [&](std::span<const Variable> arguments) {
                         return function_work_steps(call.kind, arguments);
                       });
}

OpResult run_call_method(RunState& state, const MethodCallOperand& call) {
  const DateMethod method = std::get<DateMethod>(call.kind);
  const std::string_view name = method_kind_name(call.kind);
  const FunctionDefinitionPtr definition = method_registry_get(method);
  if (!definition) {
    return std::unexpected(state.fail(call_text("Method", name, "not found")));
  }
  const std::size_t count = std::size_t{call.arg_count} + 1;  // the receiver comes first
  if (state.stack.size() < count) return std::unexpected(state.stack_out_of_bounds());
  return call_with_top(state, *definition, count, "Method", name,
                       [&](std::span<const Variable>) { return method_work_steps(method); });
}

}  // namespace qel::expression::vm_detail
