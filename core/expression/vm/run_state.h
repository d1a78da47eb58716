#pragma once

// The state of one run and the stack operations every opcode uses. Internal to the machine: each
// group of opcodes lives in its own file and works on this state.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/expression/compiler/opcode.h"
#include "core/expression/vm/vm.h"
#include "core/expression/vm/vm_error.h"
#include "core/types/variable/variable.h"

namespace qel::expression::vm_detail {

using OpResult = std::expected<void, VMError>;

// Steps it takes to walk or compare a text of `bytes` bytes.
constexpr std::uint64_t text_steps(std::size_t bytes) noexcept { return bytes / 16; }

// Memory units of the allocation behind every new array, object or text (its header and the
// allocator's bookkeeping), so that many small values cost what they take.
inline constexpr std::uint64_t new_value_units = 4;

// Memory units a new text of `bytes` bytes costs.
constexpr std::uint64_t text_units(std::size_t bytes) noexcept {
  return new_value_units + bytes / 8;
}

// Memory units a new array or object of `count` elements or members costs.
constexpr std::uint64_t container_units(std::uint64_t count) noexcept {
  return new_value_units + count;
}

// The member of that name of an object; Null for any other container or a missing member.
types::Variable member_of(const types::Variable& container, std::string_view name);

// Steps it takes to walk a value's top level: its elements, members or text.
std::uint64_t value_steps(const types::Variable& value) noexcept;

// "[1, "a", null]": the display texts of the values.
std::string stack_listing(std::span<const types::Variable> values);

class RunState {
 public:
  RunState(std::vector<types::Variable>& stack, std::vector<Scope>& scopes,
           std::vector<RunText>& texts, std::span<const Opcode> bytecode,
           types::Variable given_environment, VmLimits limits) noexcept
      : stack(stack),
        scopes(scopes),
        texts(texts),
        bytecode(bytecode),
        initial_environment(given_environment),
        environment(std::move(given_environment)),
        steps_left(limits.steps),
        units_left(limits.memory_units) {}

  std::vector<types::Variable>& stack;
  std::vector<Scope>& scopes;
  std::vector<RunText>& texts;  // by slot: the Strings of the pushed texts, made once per run
  std::span<const Opcode> bytecode;
  std::uint64_t ip = 0;
  const types::Variable initial_environment;
  types::Variable environment;  // the working copy, replaced by assignments
  std::optional<types::Variable> assigned_object;
  std::uint64_t steps_left;
  std::uint64_t units_left;
  const Opcode* current = nullptr;  // the opcode being executed, which names its errors

  std::expected<types::Variable, VMError> pop() {
    if (stack.empty()) [[unlikely]] {
      return std::unexpected(stack_out_of_bounds());
    }
    types::Variable top = std::move(stack.back());
    stack.pop_back();
    return top;
  }
  void push(types::Variable value) { stack.push_back(std::move(value)); }

  // The String of a pushed text: made the first time the run pushes its slot, then shared. A
  // slot is taken only for the very text it was made from, so bytecode whose slots repeat (as
  // hand-written bytecode may) still pushes the right texts.
  types::Variable text_value(const TextOperand& text) {
    if (text.slot >= texts.size()) texts.resize(std::size_t{text.slot} + 1);
    RunText& held = texts[text.slot];
    if (!held.value || held.origin != text.text.data() || held.value->size() != text.text.size()) {
      held = RunText{text.text.data(), types::shared_text(text.text)};
    }
    return types::Variable(held.value);
  }

  // The two operands of a binary opcode, left below right, read where they lie.
  struct Operands {
    const types::Variable& left;
    const types::Variable& right;
  };
  std::expected<Operands, VMError> top_two() const {
    if (stack.size() < 2) [[unlikely]] {
      return std::unexpected(stack_out_of_bounds());
    }
    return Operands{stack[stack.size() - 2], stack.back()};
  }
  // Replaces the two operands by the result.
  void replace_top_two(types::Variable result) {
    stack.pop_back();
    stack.back() = std::move(result);
  }
  const types::Variable* peek() const noexcept { return stack.empty() ? nullptr : &stack.back(); }
  Scope* current_scope() noexcept { return scopes.empty() ? nullptr : &scopes.back(); }

  // Spends steps of the run's budget; fails once it is exhausted.
  OpResult spend(std::uint64_t steps) {
    if (steps > steps_left) [[unlikely]] {
      steps_left = 0;
      return std::unexpected(limit_error("Evaluation exceeded its step limit"));
    }
    steps_left -= steps;
    return {};
  }

  // Spends memory units on a value about to be built; fails once they are exhausted.
  OpResult build(std::uint64_t units) {
    if (units > units_left) [[unlikely]] {
      units_left = 0;
      return std::unexpected(limit_error("Evaluation exceeded its memory limit"));
    }
    units_left -= units;
    return {};
  }

  VMError stack_out_of_bounds() const { return StackOutOfBounds{stack_listing(stack)}; }
  // The OpcodeErr of the opcode being executed.
  VMError fail(std::string_view message) const {
    return opcode_error(current != nullptr ? opcode_error_name(*current) : "", message);
  }
  // Budgets are the machine's own, so their errors give the table's name even for jumps.
  VMError limit_error(std::string_view message) const {
    return opcode_error(current != nullptr ? opcode_kind_name(current->kind()) : "", message);
  }
};

// The opcode groups, one file each. Each executes one opcode on the state.
OpResult run_fetch_env(RunState& state, const NameOperand& name);
OpResult run_fetch(RunState& state);
OpResult run_fetch_fast(RunState& state, const FetchFastPath& path);
OpResult run_jump(RunState& state, const JumpOperand& jump);

OpResult run_negate(RunState& state);
OpResult run_not(RunState& state);
OpResult run_equal(RunState& state);
OpResult run_compare(RunState& state, CompareKind kind);
OpResult run_arithmetic(RunState& state, OpcodeKind kind);
OpResult run_in(RunState& state);

OpResult run_begin(RunState& state);
OpResult run_end(RunState& state);
OpResult run_pointer(RunState& state);
OpResult run_scope_step(RunState& state, OpcodeKind kind);
OpResult run_call_function(RunState& state, const FunctionCallOperand& call);
OpResult run_call_method(RunState& state, const MethodCallOperand& call);

OpResult run_assigned_object_begin(RunState& state);
OpResult run_assigned_object_step(RunState& state);
OpResult run_assigned_object_end(RunState& state, const AssignedObjectEndOperand& end);

OpResult run_array(RunState& state);
OpResult run_object(RunState& state);
OpResult run_flatten(RunState& state);
OpResult run_join(RunState& state);
OpResult run_slice(RunState& state);
OpResult run_len(RunState& state);
OpResult run_interval(RunState& state, const IntervalOperand& brackets);

}  // namespace qel::expression::vm_detail
