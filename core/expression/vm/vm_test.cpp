#include "core/expression/vm/vm.h"

#include <gtest/gtest.h>

#include "core/expression/vm/vm_test_support.h"

namespace qel::expression {
namespace {

using testing::outcome;
using testing::run_program;
using testing::value_of;
namespace op = testing::op;

TEST(VmRunTest, GivesTheTopValueAndLeavesTheRestUntilTheNextRun) {
  VM vm;
  EXPECT_EQ(outcome(vm.run({}, types::Variable())), "error: Stack out of bounds");

  const std::vector<Opcode> two{op::number("1"), op::number("2")};
  EXPECT_EQ(outcome(vm.run(two, types::Variable())), "2");
  ASSERT_EQ(vm.stack().size(), 1u);
  EXPECT_EQ(types::variable_display_text(vm.stack()[0]), "1");

  const std::vector<Opcode> one{op::boolean(true)};
  EXPECT_EQ(outcome(vm.run(one, types::Variable())), "true");
  EXPECT_TRUE(vm.stack().empty());
}

TEST(VmRunTest, PushesConstantsAndPops) {
  EXPECT_EQ(run_program({op::null()}), "null");
  EXPECT_EQ(run_program({op::text("a")}), "\"a\"");
  EXPECT_EQ(run_program({op::number("1.50")}), "1.50");
  EXPECT_EQ(run_program({op::number("1"), op::number("2"), op::plain<OpcodeKind::Pop>()}), "1");
  EXPECT_EQ(run_program({op::plain<OpcodeKind::Pop>()}), "error: Stack out of bounds");
}

struct EnvironmentCase {
  std::string_view environment;  // JSON
  std::string_view name;
  std::string_view result;
};

TEST(VmEnvironmentTest, FetchEnvReadsOneWholeKey) {
  const EnvironmentCase cases[] = {
      {"null", "a", "null"},
      {R"({"a": 1})", "a", "1"},
      {R"({"a": 1})", "b", "null"},
      {R"({"a": {"b": 1}})", "a.b", "null"},
      {R"({"a.b": 2})", "a.b", "2"},
      {"true", "a", "error: Opcode FetchEnv: Unsupported type"},
      {"[1]", "a", "error: Opcode FetchEnv: Unsupported type"},
  };
  for (const EnvironmentCase& c : cases) {
    EXPECT_EQ(run_program({op::env(c.name)}, value_of(c.environment)), c.result)
        << c.environment << " " << c.name;
  }
  EXPECT_EQ(run_program({Opcode::make<OpcodeKind::FetchRootEnv>()}, value_of(R"({"a":1})")),
            R"({"a":1})");
}

struct FetchCase {
  std::string_view container;  // JSON
  Opcode key;
  std::string_view result;
};

TEST(VmEnvironmentTest, FetchSelectsMembersElementsAndCharacters) {
  const FetchCase cases[] = {
      {R"([10, 20, 30])", op::number("1.9"), "20"},
      {R"([10, 20, 30])", op::number("0"), "10"},
      {R"([10, 20, 30])", op::number("3"), "null"},
      {R"([10, 20, 30])", op::number("-1"), "error: Opcode Fetch: Failed to convert to usize"},
      {R"([10, 20, 30])", op::number("-0.5"), "error: Opcode Fetch: Failed to convert to usize"},
      {R"([10, 20, 30])", op::text("0"), "null"},
      {R"("héllo")", op::number("0"), "\"h\""},
      {R"("héllo")", op::number("1"), "null"},
      {R"("héllo")", op::number("2"), "null"},
      {R"("héllo")", op::number("3"), "\"l\""},
      {R"("héllo")", op::number("6"), "null"},
      {R"("héllo")", op::number("-1"), "error: Opcode Fetch: Failed to convert to usize"},
      {R"({"a": 1, "1": 2})", op::text("a"), "1"},
      {R"({"a": 1, "1": 2})", op::number("1"), "null"},
      {R"({"a": 1})", op::text("b"), "null"},
      {"null", op::number("-1"), "null"},
      {"true", op::text("a"), "null"},
  };
  for (const FetchCase& c : cases) {
    const std::vector<Opcode> program{op::env("c"), c.key, op::plain<OpcodeKind::Fetch>()};
    EXPECT_EQ(run_program(program, value_of(std::string(R"({"c": )") + std::string(c.container) + "}")),
              c.result)
        << c.container << " " << opcode_debug_text(c.key);
  }
}

TEST(VmEnvironmentTest, FetchFastWalksAStaticPathAndNeverFails) {
  const FetchFastTarget a_first[] = {FetchFastTarget::begin(), FetchFastTarget::member("a"),
                                     FetchFastTarget::element(0)};
  const FetchFastTarget name_first[] = {FetchFastTarget::begin(), FetchFastTarget::member("name"),
                                        FetchFastTarget::element(0)};
  struct Case {
    std::span<const FetchFastTarget> path;
    std::string_view environment;
    std::string_view result;
  };
  const Case cases[] = {
      {a_first, R"({"a": [5]})", "5"},
      {a_first, R"({"a": {"0": 5}})", "null"},
      {a_first, R"({"a": []})", "null"},
      {a_first, "null", "null"},
      {a_first, "7", "null"},
      {{}, R"({"a": 1})", "null"},
      // A position in a text reads its character, as Fetch does.
      {name_first, R"({"name": "Ana"})", "\"A\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run_program({Opcode::make<OpcodeKind::FetchFast>({c.path})}, value_of(c.environment)),
              c.result)
        << c.environment;
  }
}

TEST(VmEnvironmentTest, RootSeesTheCallersEnvironmentWhileAssignmentsChangeTheWorkingOne) {
  const FetchFastTarget root_x[] = {FetchFastTarget::root(), FetchFastTarget::member("x")};
  const FetchFastTarget begin_x[] = {FetchFastTarget::begin(), FetchFastTarget::member("x")};
  const auto assign_x = [](Opcode read) {
    return std::vector<Opcode>{Opcode::make<OpcodeKind::AssignedObjectBegin>(), op::text("x"),
                               op::number("1"), Opcode::make<OpcodeKind::AssignedObjectStep>(),
                               std::move(read)};
  };
  EXPECT_EQ(run_program(assign_x(Opcode::make<OpcodeKind::FetchFast>({root_x})), value_of("{}")),
            "null");
  EXPECT_EQ(run_program(assign_x(Opcode::make<OpcodeKind::FetchFast>({begin_x})), value_of("{}")),
            "1");
  EXPECT_EQ(run_program(assign_x(Opcode::make<OpcodeKind::FetchRootEnv>()), value_of("{}")),
            R"({"x":1})");
  EXPECT_EQ(run_program(assign_x(op::env("x")), value_of("{}")), "1");
}

struct JumpCase {
  std::vector<Opcode> program;
  std::string_view result;
  std::size_t left_on_stack;
};

TEST(VmJumpTest, MovesThePointerAndPeeksAtTheTest) {
  const JumpCase cases[] = {
      {{op::number("1"), op::jump(JumpKind::Forward, 0), op::number("2")}, "2", 1},
      {{op::number("1"), op::jump(JumpKind::Forward, 1), op::number("2"), op::number("3")}, "3", 1},
      {{op::number("1"), op::jump(JumpKind::Forward, 9)}, "1", 0},
      {{op::boolean(false), op::jump(JumpKind::IfFalse, 1), op::number("2")}, "false", 0},
      {{op::boolean(true), op::jump(JumpKind::IfFalse, 1), op::number("2")}, "2", 1},
      {{op::boolean(true), op::jump(JumpKind::IfTrue, 1), op::number("2")}, "true", 0},
      {{op::number("0"), op::jump(JumpKind::IfNotNull, 1), op::number("2")}, "0", 0},
      {{op::null(), op::jump(JumpKind::IfNotNull, 1), op::number("2")}, "2", 1},
      {{op::null(), op::jump(JumpKind::IfFalse, 1)}, "error: Opcode JumpIfFalse: Unsupported type", 1},
      {{op::number("1"), op::jump(JumpKind::IfTrue, 1)}, "error: Opcode JumpIfTrue: Unsupported type", 1},
      {{op::jump(JumpKind::IfTrue, 1)}, "error: Opcode JumpIfTrue: Undefined object key", 0},
      {{op::jump(JumpKind::IfFalse, 1)}, "error: Opcode JumpIfFalse: Empty array", 0},
      {{op::jump(JumpKind::IfNotNull, 1)}, "error: Opcode JumpIfNull: Empty array", 0},
      {{op::jump(JumpKind::IfEnd, 1)}, "error: Opcode JumpIfEnd: Empty stack", 0},
      {{op::jump(JumpKind::Backward, 2)}, "error: Opcode out of bounds", 0},
  };
  for (const JumpCase& c : cases) {
    VM vm;
    EXPECT_EQ(outcome(vm.run(c.program, types::Variable())), c.result) << bytecode_debug_text(c.program);
    EXPECT_EQ(vm.stack().size(), c.left_on_stack) << bytecode_debug_text(c.program);
  }
}

TEST(VmJumpTest, BackwardResumesAtPositionPlusOneMinusTheOffset) {
  // One 7 per element: the backward jump at 5 resumes at the loop test at 2.
  const std::vector<Opcode> program{
      op::env("xs"),   Opcode::make<OpcodeKind::Begin>(),     op::jump(JumpKind::IfEnd, 3),
      Opcode::make<OpcodeKind::IncrementIt>(), op::number("7"), op::jump(JumpKind::Backward, 4)};
  VM vm;
  EXPECT_EQ(outcome(vm.run(program, value_of(R"({"xs": [1, 2, 3]})"))), "7");
  EXPECT_EQ(vm.stack().size(), 2u);
}

TEST(VmBudgetTest, EndsARunThatWouldNeverFinish) {
  // Offset p + 1 resumes at position 0: a loop the compiler never emits.
  const std::vector<Opcode> forever{op::jump(JumpKind::Backward, 1)};
  VM vm;
  vm.set_limits({.steps = 1000, .memory_units = 10});
  EXPECT_EQ(outcome(vm.run(forever, types::Variable())),
            "error: Opcode Jump: Evaluation exceeded its step limit");
  // Memory units count the elements of new containers.
  const std::vector<Opcode> pair{op::number("1"), op::number("2"), op::number("2"),
                                 op::plain<OpcodeKind::Array>()};
  EXPECT_EQ(outcome(vm.run(pair, types::Variable())), "[1,2]");
  const std::vector<Opcode> flatten{op::env("xs"), op::plain<OpcodeKind::Flatten>()};
  EXPECT_EQ(outcome(vm.run(flatten, value_of(R"({"xs": [[1, 2, 3, 4, 5, 6], [7, 8, 9, 10, 11]]})"))),
            "error: Opcode Flatten: Evaluation exceeded its memory limit");
  // The machine is usable again afterwards.
  const std::vector<Opcode> one{op::number("1")};
  EXPECT_EQ(outcome(vm.run(one, types::Variable())), "1");
  // A lone name spends its one step like any opcode, and fails without it.
  const std::vector<Opcode> name{op::env("a")};
  const std::uint64_t before = vm.steps_spent();
  EXPECT_EQ(outcome(vm.run(name, value_of(R"({"a": 2})"))), "2");
  EXPECT_EQ(vm.steps_spent(), before + 1);
  vm.set_limits({.steps = 0, .memory_units = 10});
  EXPECT_EQ(outcome(vm.run(name, value_of(R"({"a": 2})"))),
            "error: Opcode FetchEnv: Evaluation exceeded its step limit");
}

TEST(VmErrorTest, WritesDisplayAndDebugTexts) {
  struct Case {
    VMError error;
    std::string_view display;
    std::string_view debug;
  };
  const Case cases[] = {
      {opcode_error("Compare", "Unsupported type"), "Opcode Compare: Unsupported type",
       R"(OpcodeErr { opcode: "Compare", message: "Unsupported type" })"},
      {OpcodeOutOfBounds{3, "[Pop]"}, "Opcode out of bounds",
       R"(OpcodeOutOfBounds { index: 3, bytecode: "[Pop]" })"},
      {StackOutOfBounds{"[]"}, "Stack out of bounds", R"(StackOutOfBounds { stack: "[]" })"},
      {ParseDateTimeErr{"x"}, "Failed to parse date time", R"(ParseDateTimeErr { timestamp: "x" })"},
      {NumberConversionError{}, "Number conversion error", "NumberConversionError"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vm_error_text(c.error), c.display);
    EXPECT_EQ(vm_error_debug_text(c.error), c.debug);
  }
  EXPECT_EQ(vm_error_debug_text(opcode_error("In", "a\"b"), true),
            "OpcodeErr {\n    opcode: \"In\",\n    message: \"a\\\"b\",\n}");
}

}  // namespace
}  // namespace qel::expression
