// Reading the environment and containers, and jumps.

#include "core/expression/vm/number_conversion.h"
#include "core/expression/vm/run_state.h"
#include "core/types/support/expected.h"

namespace qel::expression::vm_detail {

using types::Variable;

Variable member_of(const Variable& container, std::string_view name) {
  if (const types::ObjectPtr* object = container.as_object()) {
    const auto members = (*object)->read();
    if (const Variable* found = members->find(name)) return *found;
  }
  return Variable();
}

namespace {

Variable element_of(const Variable& container, std::uint64_t index) {
  const auto elements = (*container.as_array())->read();
  return index < elements->size() ? (*elements)[index] : Variable();
}

// The byte at `index` as a one-byte text, when that byte is a whole character (ASCII).
Variable character_of(std::string_view text, std::uint64_t index) {
  if (index >= text.size() || static_cast<unsigned char>(text[index]) >= 0x80) {
    return Variable();
  }
  return types::variable_from_str(text.substr(index, 1));
}

}  // namespace

OpResult run_fetch_env(RunState& state, const NameOperand& name) {
  const Variable& environment = state.environment;
  if (environment.is_null()) {
    state.push(Variable());
    return {};
  }
  if (!environment.is_object()) {
    return std::unexpected(state.fail("Unsupported type"));
  }
  state.push(member_of(environment, name.name));
  return {};
}

OpResult run_fetch(RunState& state) {
  QEL_ASSIGN_OR_RETURN(auto key, state.pop());
  QEL_ASSIGN_OR_RETURN(auto container, state.pop());

  if (const auto name = key.string_view()) {
    state.push(member_of(container, *name));
    return {};
  }
  const types::Decimal* number = key.as_number();
  if (number == nullptr || !(container.is_array() || container.is_string())) {
    state.push(Variable());
    return {};
  }
  const std::optional<std::uint64_t> index = number_to_index(*number);
  if (!index) {
    return std::unexpected(state.fail("Failed to convert to usize"));
  }
  if (container.is_array()) {
    state.push(element_of(container, *index));
  } else {
    state.push(character_of(*container.string_view(), *index));
  }
  return {};
}

// A static chain never fails: a step that does not apply gives Null. A position in a text
// reads the character there, as Fetch does, so name[0] means the same on both paths.
OpResult run_fetch_fast(RunState& state, const FetchFastPath& path) {
  Variable current;
  for (const FetchFastTarget& target : path.targets) {
    switch (target.kind) {
      case FetchFastTarget::Kind::Root: current = state.initial_environment; break;
      case FetchFastTarget::Kind::Begin: current = state.environment; break;
      case FetchFastTarget::Kind::String: current = member_of(current, target.name); break;
      case FetchFastTarget::Kind::Number:
        if (current.is_array()) {
          current = element_of(current, target.index);
        } else if (const auto text = current.string_view()) {
          current = character_of(*text, target.index);
        } else {
          current = Variable();
        }
        break;
    }
  }
  state.push(std::move(current));
  return {};
}

OpResult run_jump(RunState& state, const JumpOperand& jump) {
  bool taken = false;
  switch (jump.kind) {
    case JumpKind::Forward: taken = true; break;
    case JumpKind::Backward:
      if (jump.offset > state.ip) [[unlikely]] {
        // Before the first opcode: reported at the jump itself.
        return std::unexpected(
            OpcodeOutOfBounds{state.ip - 1, bytecode_debug_text(state.bytecode)});
      }
      state.ip -= jump.offset;
      return {};
    case JumpKind::IfTrue:
    case JumpKind::IfFalse: {
      const bool on_true = jump.kind == JumpKind::IfTrue;
      const Variable* top = state.peek();
      if (top == nullptr) {
        return std::unexpected(state.fail(on_true ? "Undefined object key" : "Empty array"));
      }
      const bool* value = top->as_bool();
      if (value == nullptr) {
        return std::unexpected(state.fail("Unsupported type"));
      }
      taken = *value == on_true;
      break;
    }
    case JumpKind::IfNotNull: {
      const Variable* top = state.peek();
      if (top == nullptr) {
        return std::unexpected(state.fail("Empty array"));
      }
      taken = !top->is_null();
      break;
    }
    case JumpKind::IfEnd: {
      const Scope* scope = state.current_scope();
      if (scope == nullptr) {
        return std::unexpected(state.fail("Empty stack"));
      }
      taken = scope->iter >= scope->len;
      break;
    }
  }
  if (taken) {
    state.ip += jump.offset;
  }
  return {};
}

}  // namespace qel::expression::vm_detail
