#include "core/expression/compiler/compiler.h"

#include <string>
#include <utility>

#include "core/types/support/expected.h"
#include "core/types/support/stack_growth.h"

namespace qel::expression {

namespace {

using support::Overloaded;

}  // namespace

std::expected<std::size_t, CompilerError> Compiler::compile(const Node* node) {
  QEL_TRY(node_code(node));
  return bytecode_.size();
}

void Compiler::patch_jump(std::size_t length_after, JumpKind kind, std::size_t offset) {
  replace(length_after, Opcode::make<OpcodeKind::Jump>({kind, static_cast<std::uint32_t>(offset)}));
}

std::size_t Compiler::emit_count(std::size_t count) {
  return emit(Opcode::make<OpcodeKind::PushNumber>(types::Decimal::from_uint64(count)));
}

Compiler::Step Compiler::node_code(const Node* node) {
  return types::with_stack_growth([&] { return node_code_unguarded(node); });
}

Compiler::Step Compiler::sequence_code(NodeList nodes) {
  for (const Node* node : nodes) {
    QEL_TRY(node_code(node));
  }
  return {};
}

Compiler::Step Compiler::node_code_unguarded(const Node* node) {
  return std::visit(
      Overloaded{
          [&](const NullNode&) -> Step {
            emit(Opcode::make<OpcodeKind::PushNull>());
            return {};
          },
          [&](const BoolNode& n) -> Step {
            emit(Opcode::make<OpcodeKind::PushBool>(n.value));
            return {};
          },
          [&](const NumberNode& n) -> Step {
            emit(Opcode::make<OpcodeKind::PushNumber>(n.value));
            return {};
          },
          [&](const StringNode& n) -> Step {
            emit_text(n.text);
            return {};
          },
          [&](const TemplateStringNode& n) { return template_code(n); },
          [&](const PointerNode&) -> Step {
            emit(Opcode::make<OpcodeKind::Pointer>());
            return {};
          },
          [&](const ArrayNode& n) -> Step {
            QEL_TRY(sequence_code(n.elements));
            emit_count(n.elements.size());
            emit(Opcode::make<OpcodeKind::Array>());
            return {};
          },
          [&](const ObjectNode& n) { return object_code(n); },
          [&](const AssignmentsNode& n) { return assignments_code(n); },
          [&](const IdentifierNode& n) -> Step {
            emit(Opcode::make<OpcodeKind::FetchEnv>({n.name}));
            return {};
          },
          [&](const ClosureNode& n) { return node_code(n.body); },
          [&](const ParenthesizedNode& n) { return node_code(n.inner); },
          [&](const RootNode&) -> Step {
            emit(Opcode::make<OpcodeKind::FetchRootEnv>());
            return {};
          },
          [&](const MemberNode&) { return member_code(node); },
          [&](const SliceNode& n) { return slice_code(n); },
          [&](const IntervalNode& n) -> Step {
            QEL_TRY(node_code(n.left));
            QEL_TRY(node_code(n.right));
            emit(Opcode::make<OpcodeKind::Interval>({n.left_bracket, n.right_bracket}));
            return {};
          },
          [&](const ConditionalNode& n) { return conditional_code(n); },
          [&](const UnaryNode& n) { return unary_code(n); },
          [&](const BinaryNode& n) { return binary_code(n); },
          [&](const FunctionCallNode& n) { return function_call_code(n); },
          [&](const MethodCallNode& n) { return method_call_code(n); },
          [&](const ErrorNode&) -> Step {
            return std::unexpected(CompilerError::unexpected_error_node());
          },
      },
      node->payload);
}

Compiler::Step Compiler::template_code(const TemplateStringNode& node) {
  for (const Node* part : node.parts) {
    QEL_TRY(node_code(part));
    emit(Opcode::make<OpcodeKind::CallFunction>({InternalFunction::String, 1}));
  }
  emit_count(node.parts.size());
  emit(Opcode::make<OpcodeKind::Array>());
  emit_text("");
  emit(Opcode::make<OpcodeKind::Join>());
  return {};
}

Compiler::Step Compiler::object_code(const ObjectNode& node) {
  // Every pair is emitted, duplicates included; the machine keeps the first written.
  for (const NodePair& pair : node.pairs) {
    QEL_TRY(node_code(pair.key));
    emit(Opcode::make<OpcodeKind::CallFunction>({InternalFunction::String, 1}));
    QEL_TRY(node_code(pair.value));
  }
  emit_count(node.pairs.size());
  emit(Opcode::make<OpcodeKind::Object>());
  return {};
}

Compiler::Step Compiler::assignments_code(const AssignmentsNode& node) {
  emit(Opcode::make<OpcodeKind::AssignedObjectBegin>());
  for (const NodePair& pair : node.pairs) {
    QEL_TRY(node_code(pair.key));
    QEL_TRY(node_code(pair.value));
    emit(Opcode::make<OpcodeKind::AssignedObjectStep>());
  }
  if (node.output != nullptr) {
    QEL_TRY(node_code(node.output));
  }
  emit(Opcode::make<OpcodeKind::AssignedObjectEnd>({node.output != nullptr}));
  return {};
}

Compiler::Step Compiler::slice_code(const SliceNode& node) {
  QEL_TRY(node_code(node.node));
  if (node.to != nullptr) {
    QEL_TRY(node_code(node.to));
  } else {
    // The last index: the length of the value still on the stack, minus one.
    emit(Opcode::make<OpcodeKind::Len>());
    emit(Opcode::make<OpcodeKind::PushNumber>(types::Decimal::from_int64(1)));
    emit(Opcode::make<OpcodeKind::Subtract>());
  }
  if (node.from != nullptr) {
    QEL_TRY(node_code(node.from));
  } else {
    emit(Opcode::make<OpcodeKind::PushNumber>(types::Decimal()));
  }
  emit(Opcode::make<OpcodeKind::Slice>());
  return {};
}

Compiler::Step Compiler::conditional_code(const ConditionalNode& node) {
  QEL_TRY(node_code(node.condition));
  const std::size_t if_false = emit_jump(JumpKind::IfFalse);
  emit(Opcode::make<OpcodeKind::Pop>());
  QEL_TRY(node_code(node.on_true));
  const std::size_t skip_false = emit_jump(JumpKind::Forward);
  patch_jump(if_false, JumpKind::IfFalse, skip_false - if_false);
  emit(Opcode::make<OpcodeKind::Pop>());
  QEL_TRY(node_code(node.on_false));
  patch_jump(skip_false, JumpKind::Forward, bytecode_.size() - skip_false);
  return {};
}

Compiler::Step Compiler::unary_code(const UnaryNode& node) {
  QEL_TRY(node_code(node.node));
  if (const auto arithmetic = node.op.as_arithmetic()) {
    if (*arithmetic == ArithmeticOperator::Add) return {};
    if (*arithmetic == ArithmeticOperator::Subtract) {
      emit(Opcode::make<OpcodeKind::Negate>());
      return {};
    }
  }
  if (node.op.as_logical() == LogicalOperator::Not) {
    emit(Opcode::make<OpcodeKind::Not>());
    return {};
  }
  return std::unexpected(
      CompilerError::unknown_unary_operator(std::string(operator_text(node.op))));
}

Compiler::Step Compiler::binary_code(const BinaryNode& node) {
  if (const auto logical = node.op.as_logical()) {
    switch (*logical) {
      case LogicalOperator::And: return short_circuit_code(node, JumpKind::IfFalse);
      case LogicalOperator::Or: return short_circuit_code(node, JumpKind::IfTrue);
      case LogicalOperator::NullishCoalescing: return short_circuit_code(node, JumpKind::IfNotNull);
      case LogicalOperator::Not: break;
    }
    return std::unexpected(
        CompilerError::unknown_binary_operator(std::string(operator_text(node.op))));
  }

  const auto arithmetic = node.op.as_arithmetic();
  const auto comparison = node.op.as_comparison();
  if (!arithmetic && !comparison) {
    return std::unexpected(
        CompilerError::unknown_binary_operator(std::string(operator_text(node.op))));
  }
  QEL_TRY(node_code(node.left));
  QEL_TRY(node_code(node.right));

  if (arithmetic) {
    switch (*arithmetic) {
      case ArithmeticOperator::Add: emit(Opcode::make<OpcodeKind::Add>()); break;
      case ArithmeticOperator::Subtract: emit(Opcode::make<OpcodeKind::Subtract>()); break;
      case ArithmeticOperator::Multiply: emit(Opcode::make<OpcodeKind::Multiply>()); break;
      case ArithmeticOperator::Divide: emit(Opcode::make<OpcodeKind::Divide>()); break;
      case ArithmeticOperator::Modulo: emit(Opcode::make<OpcodeKind::Modulo>()); break;
      case ArithmeticOperator::Exponent: emit(Opcode::make<OpcodeKind::Exponent>()); break;
    }
    return {};
  }
  switch (*comparison) {
    case ComparisonOperator::Equal: emit(Opcode::make<OpcodeKind::Equal>()); break;
    case ComparisonOperator::NotEqual:
      emit(Opcode::make<OpcodeKind::Equal>());
      emit(Opcode::make<OpcodeKind::Not>());
      break;
    case ComparisonOperator::LessThan:
      emit(Opcode::make<OpcodeKind::Compare>(CompareKind::Less));
      break;
    case ComparisonOperator::GreaterThan:
      emit(Opcode::make<OpcodeKind::Compare>(CompareKind::More));
      break;
    case ComparisonOperator::LessThanOrEqual:
      emit(Opcode::make<OpcodeKind::Compare>(CompareKind::LessOrEqual));
      break;
    case ComparisonOperator::GreaterThanOrEqual:
      emit(Opcode::make<OpcodeKind::Compare>(CompareKind::MoreOrEqual));
      break;
    case ComparisonOperator::In: emit(Opcode::make<OpcodeKind::In>()); break;
    case ComparisonOperator::NotIn:
      emit(Opcode::make<OpcodeKind::In>());
      emit(Opcode::make<OpcodeKind::Not>());
      break;
  }
  return {};
}

// The deciding operand stays as the result: the jump skips the right operand's code and leaves
// the left value on the stack; otherwise the left value is popped and the right one computed.
Compiler::Step Compiler::short_circuit_code(const BinaryNode& node, JumpKind kind) {
  QEL_TRY(node_code(node.left));
  const std::size_t jump = emit_jump(kind);
  emit(Opcode::make<OpcodeKind::Pop>());
  QEL_TRY(node_code(node.right));
  patch_jump(jump, kind, bytecode_.size() - jump);
  return {};
}

std::expected<void, CompilerError> compile_tree(const Node* root, std::vector<Opcode>& bytecode,
                                                Arena& arena) {
  Compiler compiler(bytecode, arena);
  QEL_TRY(compiler.compile(root));
  return {};
}

}  // namespace qel::expression
