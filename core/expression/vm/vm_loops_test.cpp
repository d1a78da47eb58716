// Scopes, calls and assignment blocks at the level of opcodes; the compiled loops of the closure
// functions are covered end to end by the evaluation tests.

#include <gtest/gtest.h>

#include "core/expression/vm/vm_test_support.h"

namespace qel::expression {
namespace {

using testing::run_program;
using testing::value_of;
namespace op = testing::op;

// Opens a scope over the interval and collects its elements with a mapping loop.
std::string walk_interval(std::string_view left, std::string_view right, Bracket open,
                          Bracket close) {
  // The jumps count from the instruction after them: IfEnd skips 3 from Pointer to reach GetLen,
  // and Backward returns 4 from GetLen to reach IfEnd. Each pass leaves one element on the stack.
  // GetLen then pushes their number, which Array uses to gather them, and it has to run before End
  // closes the scope.
  return run_program({
      op::number(left), op::number(right), Opcode::make<OpcodeKind::Interval>({open, close}),
      Opcode::make<OpcodeKind::Begin>(), op::jump(JumpKind::IfEnd, 3),
      Opcode::make<OpcodeKind::Pointer>(), Opcode::make<OpcodeKind::IncrementIt>(),
      op::jump(JumpKind::Backward, 4), Opcode::make<OpcodeKind::GetLen>(),
      Opcode::make<OpcodeKind::End>(), Opcode::make<OpcodeKind::Array>()});
}

TEST(VmScopeTest, BeginExpandsNumberIntervalsToTheirIntegers) {
  constexpr Bracket lp = Bracket::LeftParenthesis, rp = Bracket::RightParenthesis;
  constexpr Bracket ls = Bracket::LeftSquareBracket, rs = Bracket::RightSquareBracket;
  constexpr Bracket lc = Bracket::LeftCurlyBracket, rc = Bracket::RightCurlyBracket;
  // One interval and the text of the whole run, either the collected array or the error.
  struct Case {
    std::string_view left, right;
    Bracket open, close;
    std::string_view result;
  };
  // The rows cover open and closed brackets, ends with a fraction, reversed ends and both edges of
  // the 64-bit range. [0..1000000] holds 1000001 integers, one over the limit. 9223372036854775808
  // is one above the largest signed 64-bit value, so it fails as a type and not by count. The last
  // four rows put a curly or an outward bracket on one side at a time.
  const Case cases[] = {
      {"1", "3", ls, rs, "[1,2,3]"},
      {"1", "3", lp, rp, "[2]"},
      {"1", "2", lp, rp, "[]"},
      {"1.9", "3.2", ls, rs, "[1,2,3]"},
      {"-1.5", "1", ls, rp, "[-1,0]"},
      {"5", "1", ls, rs, "[]"},
      {"0", "1000000", ls, rs, "error: Opcode Begin: Interval holds more than 1000000 elements to iterate"},
      {"0", "1e15", ls, rs, "error: Opcode Begin: Interval holds more than 1000000 elements to iterate"},
      {"-9223372036854775808", "-9223372036854775806", lp, rs, "[-9223372036854775807,-9223372036854775806]"},
      {"9223372036854775806", "9223372036854775807", ls, rp, "[9223372036854775806]"},
      {"0", "9223372036854775808", ls, rs, "error: Opcode Begin: Unsupported type"},
      {"1", "3", lc, rs, "error: Opcode Begin: Unsupported type"},
      {"1", "3", ls, rc, "error: Opcode Begin: Unsupported type"},
      {"1", "3", rp, rs, "error: Opcode Begin: Unsupported type"},
      {"1", "3", ls, lp, "error: Opcode Begin: Unsupported type"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(walk_interval(c.left, c.right, c.open, c.close), c.result)
        << c.left << ".." << c.right;
  }
  // The limit itself is allowed.
  EXPECT_EQ(run_program({op::number("1"), op::number("1000000"),
                         Opcode::make<OpcodeKind::Interval>({ls, rs}),
                         Opcode::make<OpcodeKind::Begin>(), Opcode::make<OpcodeKind::GetLen>()}),
            "1000000");
}

TEST(VmScopeTest, BeginRefusesWhatIsNotACollection) {
  // The value comes in through the environment, so one program serves each JSON kind. Strings and
  // objects are refused too: of plain JSON values, only arrays open a scope.
  for (const auto* value : {"1", "\"abc\"", "{}", "null"}) {
    EXPECT_EQ(run_program({op::env("v"), Opcode::make<OpcodeKind::Begin>()},
                          value_of(std::string(R"({"v": )") + value + "}")),
              "error: Opcode Begin: Unsupported type")
        << value;
  }
}

TEST(VmScopeTest, ScopeOpcodesNeedAnOpenScope) {
  struct Case {
    Opcode opcode;
    std::string_view result;
  };
  // The message names the opcode that ran, so each row has a text of its own.
  const Case cases[] = {
      {Opcode::make<OpcodeKind::Pointer>(), "error: Opcode Pointer: Empty scope"},
      {Opcode::make<OpcodeKind::GetLen>(), "error: Opcode GetLen: Empty scope"},
      {Opcode::make<OpcodeKind::GetCount>(), "error: Opcode GetCount: Empty scope"},
      {Opcode::make<OpcodeKind::IncrementIt>(), "error: Opcode IncrementIt: Empty scope"},
      {Opcode::make<OpcodeKind::IncrementCount>(), "error: Opcode IncrementCount: Empty scope"},
  };
  for (const Case& c : cases) {
    // The 1 is pushed first so that the stack is not empty and the missing scope is the only cause
    // of failure.
    EXPECT_EQ(run_program({op::number("1"), c.opcode}), c.result) << opcode_debug_text(c.opcode);
  }
  // End with no scope open does nothing.
  EXPECT_EQ(run_program({op::number("1"), Opcode::make<OpcodeKind::End>()}), "1");
}

TEST(VmScopeTest, PointerStopsAtTheEndOfTheArray) {
  // The array has one element, so a single IncrementIt moves the position to 1, which equals the
  // size and is already out of bounds.
  EXPECT_EQ(run_program({op::env("xs"), Opcode::make<OpcodeKind::Begin>(),
                         Opcode::make<OpcodeKind::IncrementIt>(), Opcode::make<OpcodeKind::Pointer>()},
                        value_of(R"({"xs": [1]})")),
            "error: Opcode Pointer: Scope array out of bounds");
  // Two IncrementCount give a count of 2 and the array has length 3, so the sum is 5. It shows
  // that the count and the length are kept apart.
  EXPECT_EQ(run_program({op::env("xs"), Opcode::make<OpcodeKind::Begin>(),
                         Opcode::make<OpcodeKind::IncrementCount>(),
                         Opcode::make<OpcodeKind::IncrementCount>(), Opcode::make<OpcodeKind::GetCount>(),
                         Opcode::make<OpcodeKind::GetLen>(), op::plain<OpcodeKind::Add>()},
                        value_of(R"({"xs": [1, 2, 3]})")),
            "5");
}

TEST(VmCallTest, ReportsCallsThatCannotBeMade) {
  // map is a closure function, and CallFunction reports it as not found.
  EXPECT_EQ(run_program({op::number("1"),
                         Opcode::make<OpcodeKind::CallFunction>({ClosureFunction::Map, 1})}),
            "error: Opcode CallFunction: Function `map` not found");
  // The call asks for two arguments and the stack holds one. Unlike CallFunction in the next test,
  // CallMethod does not make do with fewer, and its error has no opcode name.
  EXPECT_EQ(run_program({op::number("1"), Opcode::make<OpcodeKind::CallMethod>({DateMethod::Add, 2})}),
            "error: Stack out of bounds");
}

TEST(VmCallTest, CallsBuiltInsThroughTheRegistry) {
  EXPECT_EQ(run_program({op::text("abc"),
                         Opcode::make<OpcodeKind::CallFunction>({InternalFunction::Len, 1})}),
            "3");
  // With fewer values than arg_count, all of them are the arguments.
  EXPECT_EQ(run_program({op::text("abcd"),
                         Opcode::make<OpcodeKind::CallFunction>({InternalFunction::Len, 3})}),
            "4");
  // The same failure reads differently by route: CallFunction puts the function name in front of
  // the reason, while the Len opcode below gives the reason alone.
  EXPECT_EQ(run_program({op::boolean(true),
                         Opcode::make<OpcodeKind::CallFunction>({InternalFunction::Len, 1})}),
            "error: Opcode CallFunction: Function `len` failed: Cannot determine len of type bool");
  EXPECT_EQ(run_program({op::boolean(true), Opcode::make<OpcodeKind::Len>()}),
            "error: Opcode Len: Cannot determine len of type bool");
  // With nothing on the stack, Len fails with a message of its own rather than the general
  // out-of-bounds error.
  EXPECT_EQ(run_program({Opcode::make<OpcodeKind::Len>()}), "error: Opcode Len: Empty stack");
}

// The date changes from run to run, so it is popped and only the value beneath it is compared.
TEST(VmCallTest, ACallWithoutArgumentsConsumesNothing) {
  // d() pushes the current date above the 7, which stays.
  EXPECT_EQ(run_program({op::number("7"),
                         Opcode::make<OpcodeKind::CallFunction>({InternalFunction::Date, 0}),
                         Opcode::make<OpcodeKind::Pop>()}),
            "7");
}

TEST(VmAssignmentTest, ReportsBlocksThatAreNotWellFormed) {
  // A block is begin, then a key, a value and a step for each assignment, then end. The flag of
  // AssignedObjectEnd selects the result: false gives the changed environment, true gives the
  // value left on top of the stack.
  const Opcode begin = Opcode::make<OpcodeKind::AssignedObjectBegin>();
  const Opcode step = Opcode::make<OpcodeKind::AssignedObjectStep>();
  const Opcode end = Opcode::make<OpcodeKind::AssignedObjectEnd>({false});
  const Opcode end_with_return = Opcode::make<OpcodeKind::AssignedObjectEnd>({true});
  // The environment is given as JSON text because the steps write into it, and one row needs it to
  // be null.
  struct Case {
    std::vector<Opcode> program;
    std::string_view environment;
    std::string_view result;
  };
  // The key "a.b" is a path, and the missing object a is made on the way. The error rows break one
  // condition at a time: a key that is not text, a step or an end without begin, and an
  // environment that cannot hold keys. A block that should return a value but has none on the
  // stack fails with the out-of-bounds error.
  const Case cases[] = {
      {{begin, op::text("a.b"), op::number("1"), step, end}, "{}", R"({"a":{"b":1}})"},
      {{begin, op::number("1"), op::number("1"), step, end}, "{}",
       "error: Opcode AssignedObjectStep: Unexpected key value"},
      {{op::text("a"), op::number("1"), step}, "{}",
       "error: Opcode AssignedObjectStep: Assigned object scope must be set"},
      {{begin, op::text("a"), op::number("1"), step, end}, "null",
       "error: Opcode AssignedObjectStep: Failed to mutate existing env"},
      {{op::number("1"), end}, "{}", "error: Opcode AssignedObjectEnd: Assigned object scope must be set"},
      {{begin, end_with_return}, "{}", "error: Stack out of bounds"},
      {{begin, op::number("7"), end_with_return}, "{}", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_program(c.program, value_of(c.environment)), c.result) << bytecode_debug_text(c.program);
  }
}

}  // namespace
}  // namespace qel::expression
