#pragma once

// Opcodes and their operands, generated from the table in opcode_table.h.
//
// Bytecode as the compiler writes it borrows every text (names of FetchEnv and of FetchFast
// steps, pushed texts) and FetchFast paths from the syntax tree's source and arena, so it is only
// valid while that tree is. A Program (core/expression/isolate/program.h) holds its own copies,
// so its bytecode lives as long as it does. Operands are plain data either way: no reference-
// counted value is held, so a finished bytecode may be read from any number of threads. A pushed
// text becomes a String value once per run (see TextOperand).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/expression/compiler/opcode_table.h"
#include "core/expression/functions/function_kind.h"
#include "core/expression/functions/method_kind.h"
#include "core/expression/lexer/token.h"
#include "core/types/decimal/decimal.h"

namespace qel::expression {

enum class JumpKind : std::uint8_t {
#define QEL_JUMP_KIND_ENUM(kind, error_name, meaning) kind,
  QEL_JUMP_KIND_TABLE(QEL_JUMP_KIND_ENUM)
#undef QEL_JUMP_KIND_ENUM
};

enum class CompareKind : std::uint8_t { More, Less, MoreOrEqual, LessOrEqual };

struct FetchFastTarget {
  enum class Kind : std::uint8_t {
    Root,    // start again from the environment given to the run
    Begin,   // start again from the working environment
    String,  // step into the object member `name`
    Number,  // step into the array element `index`
  };

  Kind kind;
  std::string_view name;  // String only
  std::uint32_t index;    // Number only

  static constexpr FetchFastTarget root() noexcept { return {Kind::Root, {}, 0}; }
  static constexpr FetchFastTarget begin() noexcept { return {Kind::Begin, {}, 0}; }
  static constexpr FetchFastTarget member(std::string_view name) noexcept {
    return {Kind::String, name, 0};
  }
  static constexpr FetchFastTarget element(std::uint32_t index) noexcept {
    return {Kind::Number, {}, index};
  }
};

struct NoOperand {};

struct NameOperand {
  std::string_view name;
};

// The text of PushString. The machine makes the String value of a slot the first time a run
// pushes it and shares it for the rest of that run (a loop pushes it once per element), so the
// bytecode itself holds no counted value. The compiler numbers the slots of one bytecode from 0.
struct TextOperand {
  std::string_view text;
  std::uint32_t slot = 0;
};

struct FetchFastPath {
  std::span<const FetchFastTarget> targets;
};

struct JumpOperand {
  JumpKind kind;
  std::uint32_t offset;
};

struct FunctionCallOperand {
  FunctionKind kind;
  std::uint32_t arg_count;
};

struct MethodCallOperand {
  MethodKind kind;
  std::uint32_t arg_count;
};

struct AssignedObjectEndOperand {
  bool with_return;
};

struct IntervalOperand {
  Bracket left_bracket;
  Bracket right_bracket;
};

enum class OpcodeKind : std::uint8_t {
#define QEL_OPCODE_ENUM(name, operand, meaning) name,
  QEL_OPCODE_TABLE(QEL_OPCODE_ENUM)
#undef QEL_OPCODE_ENUM
};

inline constexpr std::size_t opcode_kind_count = 0
#define QEL_OPCODE_COUNT(name, operand, meaning) +1
    QEL_OPCODE_TABLE(QEL_OPCODE_COUNT)
#undef QEL_OPCODE_COUNT
    ;

template <OpcodeKind Kind>
struct OperandTypeOf;

#define QEL_OPCODE_OPERAND(name, operand, meaning) \
  template <>                                      \
  struct OperandTypeOf<OpcodeKind::name> {         \
    using Type = operand;                          \
  };
QEL_OPCODE_TABLE(QEL_OPCODE_OPERAND)
#undef QEL_OPCODE_OPERAND

template <OpcodeKind Kind>
using OperandOf = typename OperandTypeOf<Kind>::Type;

// The variant name ("PushNull", "Jump", ...) and the table's one-line meaning.
std::string_view opcode_kind_name(OpcodeKind kind) noexcept;
std::string_view opcode_kind_meaning(OpcodeKind kind) noexcept;

std::string_view jump_kind_name(JumpKind kind) noexcept;
std::string_view compare_kind_name(CompareKind kind) noexcept;

class Opcode {
 public:
  using Operand = std::variant<NoOperand, bool, TextOperand, types::Decimal, NameOperand,
                               FetchFastPath, JumpOperand, CompareKind, FunctionCallOperand,
                               MethodCallOperand, AssignedObjectEndOperand, IntervalOperand>;

  template <OpcodeKind Kind>
  static Opcode make(OperandOf<Kind> operand = {}) {
    return Opcode(Kind, Operand(std::in_place_type<OperandOf<Kind>>, std::move(operand)));
  }

  OpcodeKind kind() const noexcept { return kind_; }

  // The operand of an opcode of kind `Kind`; the caller has checked the kind.
  template <OpcodeKind Kind>
  const OperandOf<Kind>& operand() const noexcept {
    return *std::get_if<OperandOf<Kind>>(&operand_);
  }

 private:
  Opcode(OpcodeKind kind, Operand operand) noexcept : operand_(std::move(operand)), kind_(kind) {}

  Operand operand_;
  OpcodeKind kind_;
};

// The name a failing opcode reports: the kind's name, or for a Jump the name of its jump kind
// ("JumpIfTrue", ...).
std::string_view opcode_error_name(const Opcode& opcode) noexcept;

// The diagnostic text: PushNull, Jump(IfFalse, 3), PushString("a"),
// FetchFast([Begin, String("a"), Number(0)]), CallFunction { kind: Internal(Len), arg_count: 1 }.
void append_opcode_debug_text(std::string& out, const Opcode& opcode);
std::string opcode_debug_text(const Opcode& opcode);

// The whole bytecode as a bracketed, comma-separated list of debug texts.
std::string bytecode_debug_text(std::span<const Opcode> bytecode);

}  // namespace qel::expression
