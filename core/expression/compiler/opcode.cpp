/*
 * Writes opcodes, their operands and the related enumerators as text for diagnostics and tests.
 * The opcode and jump names come from the same macro tables as the enums, so the two cannot drift
 * apart. For an opcode, the kind's name is written first, then a switch over the table hands the
 * typed operand to OperandWriter, which picks the notation by the operand's type. The append
 * functions add to the caller's string, so a whole bytecode is built in one buffer.
 */
#include "core/expression/compiler/opcode.h"

#include <array>

#include "core/types/json/json_writer.h"

namespace qel::expression {

namespace {

// The table expands here in the same order as in the OpcodeKind enum, so an enumerator's value is
// the index of its name, and opcode_kind_count matches the number of entries.
constexpr std::array<std::string_view, opcode_kind_count> opcode_names{
#define QEL_OPCODE_NAME(name, operand, meaning) #name,
    QEL_OPCODE_TABLE(QEL_OPCODE_NAME)
#undef QEL_OPCODE_NAME
};

// Indexed like opcode_names; both arrays rely on the enumerators counting up from 0 without gaps.
constexpr std::array<std::string_view, opcode_kind_count> opcode_meanings{
#define QEL_OPCODE_MEANING(name, operand, meaning) meaning,
    QEL_OPCODE_TABLE(QEL_OPCODE_MEANING)
#undef QEL_OPCODE_MEANING
};

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

void append_quoted(std::string& out, std::string_view text) {
  types::append_json_string(out, text);
}

// Enumerator names, which the debug text shows (the call names are the functions' display texts).
void append_function_kind(std::string& out, const FunctionKind& kind) {
  // The last branch takes whatever is neither internal nor deprecated, so a further alternative in
  // FunctionKind would be shown as a closure until it gets its own branch.
  if (std::holds_alternative<InternalFunction>(kind)) {
    out += "Internal(";
  } else if (std::holds_alternative<DeprecatedFunction>(kind)) {
    out += "Deprecated(";
  } else {
    out += "Closure(";
  }
  out += function_kind_debug_name(kind);
  out += ')';
}

void append_method_kind(std::string& out, const MethodKind& kind) {
  out += "DateMethod(";
  out += method_kind_debug_name(kind);
  out += ')';
}

// Reads name or index just for the kind that sets it; Root and Begin are written as bare words.
void append_target(std::string& out, const FetchFastTarget& target) {
  switch (target.kind) {
    case FetchFastTarget::Kind::Root: out += "Root"; return;
    case FetchFastTarget::Kind::Begin: out += "Begin"; return;
    case FetchFastTarget::Kind::String:
      out += "String(";
      append_quoted(out, target.name);
      out += ')';
      return;
    case FetchFastTarget::Kind::Number:
      out += "Number(";
      append_number(out, target.index);
      out += ')';
      return;
  }
}

// One overload per operand type of the table: unnamed operands in parentheses, named ones as
// name: value pairs between braces.
struct OperandWriter {
  // A reference, so the const operators can still append through it; the writer must not outlive
  // the string.
  std::string& out;

  // Adds nothing, which leaves opcodes such as PushNull as a bare name.
  void operator()(const NoOperand&) const {}
  void operator()(bool value) const { out += value ? "(true)" : "(false)"; }
  // The slot is left out, so two pushes of one text look alike even when their slots differ.
  void operator()(const TextOperand& text) const {
    out += '(';
    append_quoted(out, text.text);
    out += ')';
  }
  void operator()(const types::Decimal& number) const {
    out += '(';
    number.append_display_text(out);
    out += ')';
  }
  void operator()(const NameOperand& name) const {
    out += '(';
    append_quoted(out, name.name);
    out += ')';
  }
  // The separator goes before every step but the first, and an empty path gives ([]).
  void operator()(const FetchFastPath& path) const {
    out += "([";
    bool first = true;
    for (const FetchFastTarget& target : path.targets) {
      if (!first) out += ", ";
      first = false;
      append_target(out, target);
    }
    out += "])";
  }
  // The offset is unsigned; the direction shows in the jump kind alone, as in Jump(Backward, 6).
  void operator()(const JumpOperand& jump) const {
    out += '(';
    out += jump_kind_name(jump.kind);
    out += ", ";
    append_number(out, jump.offset);
    out += ')';
  }
  void operator()(CompareKind kind) const {
    out += '(';
    out += compare_kind_name(kind);
    out += ')';
  }
  void operator()(const FunctionCallOperand& call) const {
    out += " { kind: ";
    append_function_kind(out, call.kind);
    out += ", arg_count: ";
    append_number(out, call.arg_count);
    out += " }";
  }
  void operator()(const MethodCallOperand& call) const {
    out += " { kind: ";
    append_method_kind(out, call.kind);
    out += ", arg_count: ";
    append_number(out, call.arg_count);
    out += " }";
  }
  void operator()(const AssignedObjectEndOperand& end) const {
    out += end.with_return ? " { with_return: true }" : " { with_return: false }";
  }
  void operator()(const IntervalOperand& interval) const {
    out += " { left_bracket: ";
    out += bracket_name(interval.left_bracket);
    out += ", right_bracket: ";
    out += bracket_name(interval.right_bracket);
    out += " }";
  }
};

// The kind is a template argument, so the operand's type is known at compile time and selects the
// overload. It must equal opcode.kind(), because operand() dereferences the variant's pointer
// without a check.
template <OpcodeKind Kind>
void append_operand_of(std::string& out, const Opcode& opcode) {
  OperandWriter{out}(opcode.operand<Kind>());
}

}  // namespace

// The index is not checked, so the kind must be one of the enumerators.
std::string_view opcode_kind_name(OpcodeKind kind) noexcept {
  return opcode_names[static_cast<std::size_t>(kind)];
}

std::string_view opcode_kind_meaning(OpcodeKind kind) noexcept {
  return opcode_meanings[static_cast<std::size_t>(kind)];
}

std::string_view jump_kind_name(JumpKind kind) noexcept {
  switch (kind) {
// Inside the macro, kind is the table's entry; the switch above it still reads the function's
// argument.
#define QEL_JUMP_KIND_NAME(kind, error_name, meaning) \
  case JumpKind::kind: return #kind;
    QEL_JUMP_KIND_TABLE(QEL_JUMP_KIND_NAME)
#undef QEL_JUMP_KIND_NAME
  }
  return "";
}

// Jumps take their name from the table's error_name column, so IfTrue gives JumpIfTrue here but
// IfTrue in jump_kind_name.
std::string_view opcode_error_name(const Opcode& opcode) noexcept {
  if (opcode.kind() != OpcodeKind::Jump) return opcode_kind_name(opcode.kind());
  switch (opcode.operand<OpcodeKind::Jump>().kind) {
#define QEL_JUMP_ERROR_NAME(kind, error_name, meaning) \
  case JumpKind::kind: return error_name;
    QEL_JUMP_KIND_TABLE(QEL_JUMP_ERROR_NAME)
#undef QEL_JUMP_ERROR_NAME
  }
  return "";
}

// Written by hand and not from a table, so a new comparison needs a case here or its name comes
// out empty.
std::string_view compare_kind_name(CompareKind kind) noexcept {
  switch (kind) {
    case CompareKind::More: return "More";
    case CompareKind::Less: return "Less";
    case CompareKind::MoreOrEqual: return "MoreOrEqual";
    case CompareKind::LessOrEqual: return "LessOrEqual";
  }
  return "";
}

void append_opcode_debug_text(std::string& out, const Opcode& opcode) {
  out += opcode_kind_name(opcode.kind());
  // Turns the run-time kind into the template argument append_operand_of needs, with one case per
  // table entry, so the two kinds always agree.
  switch (opcode.kind()) {
#define QEL_OPCODE_DEBUG(name, operand, meaning) \
  case OpcodeKind::name:                         \
    append_operand_of<OpcodeKind::name>(out, opcode); \
    return;
    QEL_OPCODE_TABLE(QEL_OPCODE_DEBUG)
#undef QEL_OPCODE_DEBUG
  }
}

std::string opcode_debug_text(const Opcode& opcode) {
  std::string out;
  append_opcode_debug_text(out, opcode);
  return out;
}

// An empty bytecode gives [], and the opcodes keep their order, so positions in the list can be
// used to follow jump offsets.
std::string bytecode_debug_text(std::span<const Opcode> bytecode) {
  std::string out = "[";
  for (std::size_t i = 0; i < bytecode.size(); ++i) {
    if (i != 0) out += ", ";
    append_opcode_debug_text(out, bytecode[i]);
  }
  out += ']';
  return out;
}

}  // namespace qel::expression
