#include "core/expression/vm/vm.h"

#include "core/expression/vm/run_state.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace vm_detail {

std::uint64_t value_steps(const types::Variable& value) noexcept {
  if (const types::ArrayPtr* array = value.as_array()) {
    return (*array)->read()->size();
  }
  if (const types::ObjectPtr* object = value.as_object()) {
    return (*object)->read()->size();
  }
  if (const types::SharedTextPtr* text = value.as_string()) {
    return text_steps((*text)->size());
  }
  return 0;
}

std::string stack_listing(std::span<const types::Variable> values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ", ";
    types::variable_to_json_text(values[i], out);
  }
  out += ']';
  return out;
}

namespace {

OpResult push_constant(RunState& state, const Opcode& opcode) {
  switch (opcode.kind()) {
    case OpcodeKind::PushNull: state.push(types::Variable()); break;
    case OpcodeKind::PushBool:
      state.push(types::Variable(opcode.operand<OpcodeKind::PushBool>()));
      break;
    case OpcodeKind::PushString:
      state.push(state.text_value(opcode.operand<OpcodeKind::PushString>()));
      break;
    case OpcodeKind::PushNumber:
      state.push(types::Variable(opcode.operand<OpcodeKind::PushNumber>()));
      break;
    default: break;
  }
  return {};
}

OpResult execute(RunState& state, const Opcode& opcode) {
  switch (opcode.kind()) {
    case OpcodeKind::PushNull:
    case OpcodeKind::PushBool:
    case OpcodeKind::PushString:
    case OpcodeKind::PushNumber: return push_constant(state, opcode);
    case OpcodeKind::Pop: {
      QEL_TRY(state.pop());
      return {};
    }
    case OpcodeKind::Flatten: return run_flatten(state);
    case OpcodeKind::Join: return run_join(state);
    case OpcodeKind::Fetch: return run_fetch(state);
    case OpcodeKind::FetchRootEnv: state.push(state.environment); return {};
    case OpcodeKind::FetchEnv: return run_fetch_env(state, opcode.operand<OpcodeKind::FetchEnv>());
    case OpcodeKind::FetchFast:
      return run_fetch_fast(state, opcode.operand<OpcodeKind::FetchFast>());
    case OpcodeKind::Negate: return run_negate(state);
    case OpcodeKind::Not: return run_not(state);
    case OpcodeKind::Equal: return run_equal(state);
    case OpcodeKind::Jump: return run_jump(state, opcode.operand<OpcodeKind::Jump>());
    case OpcodeKind::In: return run_in(state);
    case OpcodeKind::Compare: return run_compare(state, opcode.operand<OpcodeKind::Compare>());
    case OpcodeKind::Add:
    case OpcodeKind::Subtract:
    case OpcodeKind::Multiply:
    case OpcodeKind::Divide:
    case OpcodeKind::Modulo:
    case OpcodeKind::Exponent: return run_arithmetic(state, opcode.kind());
    case OpcodeKind::Slice: return run_slice(state);
    case OpcodeKind::Array: return run_array(state);
    case OpcodeKind::Object: return run_object(state);
    case OpcodeKind::AssignedObjectBegin: return run_assigned_object_begin(state);
    case OpcodeKind::AssignedObjectStep: return run_assigned_object_step(state);
    case OpcodeKind::AssignedObjectEnd:
      return run_assigned_object_end(state, opcode.operand<OpcodeKind::AssignedObjectEnd>());
    case OpcodeKind::Len: return run_len(state);
    case OpcodeKind::IncrementIt:
    case OpcodeKind::IncrementCount:
    case OpcodeKind::GetCount:
    case OpcodeKind::GetLen: return run_scope_step(state, opcode.kind());
    case OpcodeKind::Pointer: return run_pointer(state);
    case OpcodeKind::Begin: return run_begin(state);
    case OpcodeKind::End: return run_end(state);
    case OpcodeKind::CallFunction:
      return run_call_function(state, opcode.operand<OpcodeKind::CallFunction>());
    case OpcodeKind::CallMethod:
      return run_call_method(state, opcode.operand<OpcodeKind::CallMethod>());
    case OpcodeKind::Interval: return run_interval(state, opcode.operand<OpcodeKind::Interval>());
  }
  return {};
}

}  // namespace

}  // namespace vm_detail

std::expected<types::Variable, VMError> VM::run(std::span<const Opcode> bytecode,
                                                types::Variable environment) {
  // A lone name, as table fields and template placeholders mostly are, is the environment's
  // member without setting up a run: one step, as FetchEnv spends. Whatever could fail (no step
  // left, an environment that holds no members) takes the full run and its errors.
  if (bytecode.size() == 1 && bytecode.front().kind() == OpcodeKind::FetchEnv &&
      limits_.steps >= 1 && (environment.is_object() || environment.is_null())) {
    stack_.clear();
    scopes_.clear();
    ++steps_spent_;
    return vm_detail::member_of(environment, bytecode.front().operand<OpcodeKind::FetchEnv>().name);
  }
  stack_.clear();
  scopes_.clear();
  // A later bytecode may lie where this one did, so no text outlives the run that made it.
  struct TextsEmptied {
    std::vector<RunText>& texts;
    ~TextsEmptied() { texts.clear(); }
  } const texts_emptied{texts_};
  vm_detail::RunState state(stack_, scopes_, texts_, bytecode, std::move(environment), limits_);
  struct StepsCounted {
    const vm_detail::RunState& state;
    std::uint64_t given;
    std::uint64_t& spent;
    ~StepsCounted() { spent += given - state.steps_left; }
  } const steps_counted{state, limits_.steps, steps_spent_};
  while (state.ip < bytecode.size()) {
    const Opcode& opcode = bytecode[state.ip];
    ++state.ip;
    state.current = &opcode;
    if (auto charged = state.spend(1); !charged) [[unlikely]] {
      return std::unexpected(std::move(charged.error()));
    }
    if (auto executed = vm_detail::execute(state, opcode); !executed) [[unlikely]] {
      return std::unexpected(std::move(executed.error()));
    }
  }
  return state.pop();
}

}  // namespace qel::expression
