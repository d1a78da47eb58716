#include "core/expression/compiler/opcode.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qel::expression {
namespace {

using types::Decimal;

TEST(OpcodeTableTest, NumbersTheFortyOpcodesInTheirFixedOrder) {
  ASSERT_EQ(opcode_kind_count, 40u);
  // Compiled code and diagnostics rely on these positions.
  const std::array<std::pair<OpcodeKind, std::string_view>, 8> anchors{{
      {OpcodeKind::PushNull, "PushNull"},
      {OpcodeKind::FetchFast, "FetchFast"},
      {OpcodeKind::Jump, "Jump"},
      {OpcodeKind::Exponent, "Exponent"},
      {OpcodeKind::AssignedObjectEnd, "AssignedObjectEnd"},
      {OpcodeKind::Begin, "Begin"},
      {OpcodeKind::CallMethod, "CallMethod"},
      {OpcodeKind::Interval, "Interval"},
  }};
  const std::array<int, 8> numbers{0, 10, 14, 22, 28, 35, 38, 39};
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_EQ(static_cast<int>(anchors[i].first), numbers[i]) << anchors[i].second;
    EXPECT_EQ(opcode_kind_name(anchors[i].first), anchors[i].second);
  }
  for (std::size_t i = 0; i < opcode_kind_count; ++i) {
    EXPECT_FALSE(opcode_kind_meaning(static_cast<OpcodeKind>(i)).empty()) << i;
  }
}

TEST(OpcodeDebugTextTest, WritesEachOperandShape) {
  const FetchFastTarget path[] = {FetchFastTarget::begin(), FetchFastTarget::member("a"),
                                  FetchFastTarget::element(0), FetchFastTarget::root()};
  struct Case {
    Opcode opcode;
    std::string_view text;
  };
  const Case cases[] = {
      {Opcode::make<OpcodeKind::PushNull>(), "PushNull"},
      {Opcode::make<OpcodeKind::PushBool>(true), "PushBool(true)"},
      {Opcode::make<OpcodeKind::PushString>(types::shared_text("a\"b")), R"(PushString("a\"b"))"},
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
  EXPECT_EQ(bytecode_debug_text({}), "[]");
}

}  // namespace
}  // namespace qel::expression
