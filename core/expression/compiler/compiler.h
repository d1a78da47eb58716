#pragma once

// The compiler: one syntax tree to bytecode in a single recursive pass. It checks only what can
// be known before run time — that called built-ins exist and get an admissible number of
// arguments, and that every operator has an instruction — never argument types.
//
// Every node's code leaves exactly one value more on the stack than before, so any node's code
// can stand wherever a value is needed. Recursion runs under the stack-growth guard, so deep
// trees compile without overflowing the thread's stack.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <expected>
#include <vector>

#include "core/expression/arena/arena.h"
#include "core/expression/compiler/compiler_error.h"
#include "core/expression/compiler/opcode.h"
#include "core/expression/parser/node.h"

namespace qel::expression {

class Compiler {
 public:
  // Appends to `bytecode`, which must be empty (text slots are numbered from its start); FetchFast
  // paths are stored in `arena`, beside the tree they came from.
  Compiler(std::vector<Opcode>& bytecode, Arena& arena) noexcept
      : bytecode_(bytecode), arena_(arena) {}
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  // Appends the code of `node` and its descendants; gives the bytecode length after it.
  std::expected<std::size_t, CompilerError> compile(const Node* node);

 private:
  using Step = std::expected<void, CompilerError>;

  // Appends and gives the length after the append (the position just past the new opcode).
  std::size_t emit(Opcode opcode) {
    bytecode_.push_back(std::move(opcode));
    return bytecode_.size();
  }
  // Replaces the opcode a previous `emit` returned `length_after` for.
  void replace(std::size_t length_after, Opcode opcode) {
    bytecode_[length_after - 1] = std::move(opcode);
  }
  // PushString of a text the tree holds, in the next slot of the run's texts.
  std::size_t emit_text(std::string_view text) {
    return emit(Opcode::make<OpcodeKind::PushString>({text, text_slots_++}));
  }
  std::size_t emit_jump(JumpKind kind) { return emit(Opcode::make<OpcodeKind::Jump>({kind, 0})); }
  void patch_jump(std::size_t length_after, JumpKind kind, std::size_t offset);
  std::size_t emit_count(std::size_t count);

  Step node_code(const Node* node);
  Step node_code_unguarded(const Node* node);
  Step sequence_code(NodeList nodes);

  Step template_code(const TemplateStringNode& node);
  Step object_code(const ObjectNode& node);
  Step assignments_code(const AssignmentsNode& node);
  Step slice_code(const SliceNode& node);
  Step conditional_code(const ConditionalNode& node);
  Step unary_code(const UnaryNode& node);
  Step binary_code(const BinaryNode& node);
  Step short_circuit_code(const BinaryNode& node, JumpKind kind);

  // Member access, with the fast path for static chains (compiler_members.cpp).
  Step member_code(const Node* member);
  Step member_chain_code(const Node* member, const Node* stop);

  // Calls (compiler_calls.cpp).
  Step function_call_code(const FunctionCallNode& node);
  Step method_call_code(const MethodCallNode& node);
  Step closure_call_code(ClosureFunction function, NodeList arguments);
  Step test_loop(ClosureFunction function, const Node* body);
  Step counting_loop(ClosureFunction function, const Node* body);
  Step mapping_loop(ClosureFunction function, const Node* body);

  std::vector<Opcode>& bytecode_;
  Arena& arena_;
  std::uint32_t text_slots_ = 0;
};

// Compiles `root` into `bytecode`, which the caller has emptied.
std::expected<void, CompilerError> compile_tree(const Node* root, std::vector<Opcode>& bytecode,
                                                Arena& arena);

}  // namespace qel::expression
