// Calls of built-in functions and date methods, and the closure functions, which compile inline
// into loops over a scope so that their body runs without a call per element.

#include <string>

#include "core/expression/compiler/compiler.h"
#include "core/expression/functions/registry/function_registry.h"
#include "core/expression/functions/registry/method_registry.h"
#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

constexpr std::string_view invalid_argument_count = "Invalid number of arguments";

}  // namespace

Compiler::Step Compiler::function_call_code(const FunctionCallNode& node) {
  if (const auto* closure = std::get_if<ClosureFunction>(&node.kind)) {
    return closure_call_code(*closure, node.arguments);
  }
  const std::string_view name = function_kind_name(node.kind);
  const FunctionDefinitionPtr definition = function_registry_get(node.kind);
  if (!definition) {
    return std::unexpected(CompilerError::unknown_function(std::string(name)));
  }
  const std::size_t count = node.arguments.size();
  const std::size_t required = definition->required_param_count();
  const std::size_t optional = definition->optional_param_count();
  if (count < required || count > required + optional) {
    return std::unexpected(CompilerError::invalid_function_call(
        std::string(name), std::string(invalid_argument_count)));
  }
  QEL_TRY(sequence_code(node.arguments));
  emit(Opcode::make<OpcodeKind::CallFunction>({node.kind, static_cast<std::uint32_t>(count)}));
  return {};
}

Compiler::Step Compiler::method_call_code(const MethodCallNode& node) {
  const DateMethod method = std::get<DateMethod>(node.kind);
  const std::string_view name = method_kind_name(node.kind);
  const FunctionDefinitionPtr definition = method_registry_get(method);
  if (!definition) {
    return std::unexpected(CompilerError::unknown_function(std::string(name)));
  }
  QEL_TRY(node_code(node.receiver));
  // The definition counts the receiver as its first parameter.
  const std::size_t count = node.arguments.size() + 1;
  const std::size_t required = definition->required_param_count();
  const std::size_t optional = definition->optional_param_count();
  if (count < required || count > required + optional) {
    return std::unexpected(CompilerError::invalid_method_call(
        std::string(name), std::string(invalid_argument_count)));
  }
  QEL_TRY(sequence_code(node.arguments));
  emit(Opcode::make<OpcodeKind::CallMethod>(
      {node.kind, static_cast<std::uint32_t>(node.arguments.size())}));
  return {};
}

Compiler::Step Compiler::closure_call_code(ClosureFunction function, NodeList arguments) {
  const std::string_view name = closure_function_name(function);
  if (arguments.empty()) {
    return std::unexpected(CompilerError::argument_not_found(std::string(name), 0));
  }
  QEL_TRY(node_code(arguments[0]));
  emit(Opcode::make<OpcodeKind::Begin>());
  if (arguments.size() < 2) {
    return std::unexpected(CompilerError::argument_not_found(std::string(name), 1));
  }
  const Node* body = arguments[1];
  switch (function) {
    case ClosureFunction::All:
    case ClosureFunction::None:
    case ClosureFunction::Some: return test_loop(function, body);
    case ClosureFunction::One:
    case ClosureFunction::Count:
    case ClosureFunction::Filter: return counting_loop(function, body);
    case ClosureFunction::Map:
    case ClosureFunction::FlatMap: return mapping_loop(function, body);
  }
  return {};
}

// all, none, some: the loop stops at the first deciding value, which the exit jump carries to
// End still on the stack; running out of elements pushes the answer for "no decision".
Compiler::Step Compiler::test_loop(ClosureFunction function, const Node* body) {
  const std::size_t head = emit_jump(JumpKind::IfEnd);
  QEL_TRY(node_code(body));
  if (function == ClosureFunction::None) {
    emit(Opcode::make<OpcodeKind::Not>());
  }
  const JumpKind exit_kind =
      function == ClosureFunction::Some ? JumpKind::IfTrue : JumpKind::IfFalse;
  const std::size_t exit = emit_jump(exit_kind);
  emit(Opcode::make<OpcodeKind::Pop>());
  emit(Opcode::make<OpcodeKind::IncrementIt>());
  const std::size_t back = emit_jump(JumpKind::Backward);
  patch_jump(back, JumpKind::Backward, back - (head - 1));
  patch_jump(head, JumpKind::IfEnd, (back - 1) - (head - 1));
  emit(Opcode::make<OpcodeKind::PushBool>(function != ClosureFunction::Some));
  const std::size_t end = emit(Opcode::make<OpcodeKind::End>());
  patch_jump(exit, exit_kind, (end - 1) - exit);
  return {};
}

// one, count, filter: the body's true values are counted (and for filter the element is kept on
// the stack); the tail turns the count into the result.
Compiler::Step Compiler::counting_loop(ClosureFunction function, const Node* body) {
  const bool keeps_elements = function == ClosureFunction::Filter;
  const std::size_t head = emit_jump(JumpKind::IfEnd);
  QEL_TRY(node_code(body));
  const std::size_t test = emit_jump(JumpKind::IfFalse);
  patch_jump(test, JumpKind::IfFalse, keeps_elements ? 4 : 3);
  emit(Opcode::make<OpcodeKind::Pop>());
  emit(Opcode::make<OpcodeKind::IncrementCount>());
  if (keeps_elements) {
    emit(Opcode::make<OpcodeKind::Pointer>());
  }
  const std::size_t skip = emit_jump(JumpKind::Forward);
  patch_jump(skip, JumpKind::Forward, 1);
  emit(Opcode::make<OpcodeKind::Pop>());
  emit(Opcode::make<OpcodeKind::IncrementIt>());
  const std::size_t back = emit_jump(JumpKind::Backward);
  patch_jump(back, JumpKind::Backward, back - (head - 1));
  patch_jump(head, JumpKind::IfEnd, (back - 1) - (head - 1));

  emit(Opcode::make<OpcodeKind::GetCount>());
  switch (function) {
    case ClosureFunction::One:
      emit(Opcode::make<OpcodeKind::PushNumber>(types::Decimal::from_int64(1)));
      emit(Opcode::make<OpcodeKind::Equal>());
      emit(Opcode::make<OpcodeKind::End>());
      break;
    case ClosureFunction::Filter:
      emit(Opcode::make<OpcodeKind::End>());
      emit(Opcode::make<OpcodeKind::Array>());
      break;
    default: emit(Opcode::make<OpcodeKind::End>()); break;
  }
  return {};
}

// map, flatMap: every body value stays on the stack and the scope's length gathers them.
Compiler::Step Compiler::mapping_loop(ClosureFunction function, const Node* body) {
  const std::size_t head = emit_jump(JumpKind::IfEnd);
  QEL_TRY(node_code(body));
  emit(Opcode::make<OpcodeKind::IncrementIt>());
  const std::size_t back = emit_jump(JumpKind::Backward);
  patch_jump(back, JumpKind::Backward, back - (head - 1));
  patch_jump(head, JumpKind::IfEnd, (back - 1) - (head - 1));
  emit(Opcode::make<OpcodeKind::GetLen>());
  emit(Opcode::make<OpcodeKind::End>());
  emit(Opcode::make<OpcodeKind::Array>());
  if (function == ClosureFunction::FlatMap) {
    emit(Opcode::make<OpcodeKind::Flatten>());
  }
  return {};
}

}  // namespace qel::expression
