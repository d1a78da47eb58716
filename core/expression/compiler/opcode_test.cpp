/*
 * Pins the texts an opcode is shown as: its meaning, the name errors use for it and its debug
 * form. Apart from the walk over the opcode numbers, each test builds opcodes with Opcode::make
 * and compares them with literal texts, so a change of wording in the table or the writer shows up
 * here.
 */
#include "core/expression/compiler/opcode.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

using types::Decimal;

// Walks the numbers from 0 up to opcode_kind_count and casts each to a kind, which works because
// opcodes are numbered by their row without gaps. The index is printed on failure, as a row
// without a meaning is best found by its position.
TEST(OpcodeTableTest, EveryOpcodeHasAMeaning) {
  for (std::size_t i = 0; i < opcode_kind_count; ++i) {
    EXPECT_FALSE(opcode_kind_meaning(static_cast<OpcodeKind>(i)).empty()) << i;
  }
}

// Errors name the opcode being run; a jump is named by its kind.
TEST(OpcodeTableTest, NamesFailingOpcodesAsTheirErrorsDo) {
  struct Case {
    Opcode opcode;
    std::string_view name;
  };
  // IfNotNull reports JumpIfNull, so an error name cannot be derived by putting "Jump" before the
  // kind.
  const Case cases[] = {
      {Opcode::make<OpcodeKind::Compare>(CompareKind::Less), "Compare"},
      {Opcode::make<OpcodeKind::CallFunction>({InternalFunction::Len, 1}), "CallFunction"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::Forward, 1}), "Jump"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::Backward, 1}), "Jump"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::IfTrue, 1}), "JumpIfTrue"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::IfFalse, 1}), "JumpIfFalse"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::IfNotNull, 1}), "JumpIfNull"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::IfEnd, 1}), "JumpIfEnd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opcode_error_name(c.opcode), c.name) << opcode_debug_text(c.opcode);
  }
}

TEST(OpcodeDebugTextTest, WritesEachOperandShape) {
  // In the debug text a member step reads String("a") and an element step Number(0), which keeps a
  // key apart from an index.
  const FetchFastTarget path[] = {FetchFastTarget::begin(), FetchFastTarget::member("a"),
                                  FetchFastTarget::element(0), FetchFastTarget::root()};
  struct Case {
    Opcode opcode;
    std::string_view text;
  };
  // A quote inside a text is escaped, the slot of PushString is left out, and 1.50 keeps its last
  // zero. Function and method kinds are written with their group, as in Internal(Len).
  const Case cases[] = {
      {Opcode::make<OpcodeKind::PushNull>(), "PushNull"},
      {Opcode::make<OpcodeKind::PushBool>(true), "PushBool(true)"},
      {Opcode::make<OpcodeKind::PushString>({"a\"b", 0}), R"(PushString("a\"b"))"},
      {Opcode::make<OpcodeKind::PushNumber>(*Decimal::from_number_text("1.50")), "PushNumber(1.50)"},
      {Opcode::make<OpcodeKind::FetchEnv>({"name"}), R"(FetchEnv("name"))"},
      {Opcode::make<OpcodeKind::FetchFast>({path}),
       R"(FetchFast([Begin, String("a"), Number(0), Root]))"},
      {Opcode::make<OpcodeKind::FetchFast>({}), "FetchFast([])"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::IfFalse, 3}), "Jump(IfFalse, 3)"},
      {Opcode::make<OpcodeKind::Jump>({JumpKind::IfNotNull, 0}), "Jump(IfNotNull, 0)"},
      {Opcode::make<OpcodeKind::Compare>(CompareKind::MoreOrEqual), "Compare(MoreOrEqual)"},
      {Opcode::make<OpcodeKind::CallFunction>({InternalFunction::Len, 1}),
       "CallFunction { kind: Internal(Len), arg_count: 1 }"},
      {Opcode::make<OpcodeKind::CallFunction>({DeprecatedFunction::WeekdayString, 0}),
       "CallFunction { kind: Deprecated(WeekdayString), arg_count: 0 }"},
      {Opcode::make<OpcodeKind::CallFunction>({ClosureFunction::FlatMap, 2}),
       "CallFunction { kind: Closure(FlatMap), arg_count: 2 }"},
      {Opcode::make<OpcodeKind::CallMethod>({DateMethod::Add, 2}),
       "CallMethod { kind: DateMethod(Add), arg_count: 2 }"},
      {Opcode::make<OpcodeKind::AssignedObjectEnd>({true}), "AssignedObjectEnd { with_return: true }"},
      {Opcode::make<OpcodeKind::Interval>({Bracket::LeftSquareBracket, Bracket::RightParenthesis}),
       "Interval { left_bracket: LeftSquareBracket, right_bracket: RightParenthesis }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opcode_debug_text(c.opcode), c.text);
  }
}

TEST(OpcodeDebugTextTest, ListsAWholeBytecode) {
  const std::vector<Opcode> bytecode{Opcode::make<OpcodeKind::PushNumber>(Decimal::from_int64(1)),
                                     Opcode::make<OpcodeKind::Negate>()};
  EXPECT_EQ(bytecode_debug_text(bytecode), "[PushNumber(1), Negate]");
  // Empty bytecode still gives the brackets.
  EXPECT_EQ(bytecode_debug_text({}), "[]");
}

}  // namespace
}  // namespace qel::expression
