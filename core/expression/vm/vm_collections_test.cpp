#include <gtest/gtest.h>

#include "core/expression/vm/vm_test_support.h"

namespace qel::expression {
namespace {

using testing::run_program;
using testing::value_of;
namespace op = testing::op;

struct ProgramCase {
  std::vector<Opcode> program;
  std::string_view result;
};

void expect_all(std::span<const ProgramCase> cases, std::string_view environment = "null") {
  for (const ProgramCase& c : cases) {
    EXPECT_EQ(run_program(c.program, value_of(environment)), c.result)
        << bytecode_debug_text(c.program);
  }
}

TEST(VmCollectionTest, ArrayGathersValuesInPushOrder) {
  const Opcode array = op::plain<OpcodeKind::Array>();
  const ProgramCase cases[] = {
      {{op::number("1"), op::number("2"), op::number("3"), op::number("3"), array}, "[1,2,3]"},
      {{op::number("9"), op::number("0"), array}, "[]"},
      {{op::number("1"), op::number("2"), op::number("3"), op::number("2.5"), array}, "[2,3]"},
      {{op::number("1"), op::number("2"), op::number("1.5"), array}, "[1,2]"},
      {{op::number("-0.4"), array}, "[]"},
      {{op::number("-1"), array}, "error: Opcode Array: Failed to extract argument"},
      {{op::text("1"), array}, "error: Opcode Array: Unsupported type"},
      {{op::number("1"), op::number("2"), array}, "error: Stack out of bounds"},
      {{op::number("1e20"), array}, "error: Opcode Array: Failed to extract argument"},
  };
  expect_all(cases);
}

TEST(VmCollectionTest, ObjectKeepsTheFirstOfEqualKeys) {
  const Opcode object = op::plain<OpcodeKind::Object>();
  const ProgramCase cases[] = {
      {{op::text("a"), op::number("1"), op::text("b"), op::number("2"), op::number("2"), object},
       R"({"a":1,"b":2})"},
      {{op::text("a"), op::number("1"), op::text("a"), op::number("2"), op::number("2"), object},
       R"({"a":1})"},
      {{op::number("0"), object}, "{}"},
      {{op::number("1"), op::number("1"), op::number("1"), object},
       "error: Opcode Object: Unexpected key value"},
      {{op::text("a"), op::number("1"), op::number("2"), object}, "error: Stack out of bounds"},
      {{op::null(), object}, "error: Opcode Object: Unsupported type"},
      {{op::number("-2"), object}, "error: Opcode Object: Failed to extract argument"},
  };
  expect_all(cases);
}

TEST(VmCollectionTest, FlattenRemovesOneLevel) {
  const Opcode flatten = op::plain<OpcodeKind::Flatten>();
  const ProgramCase cases[] = {
      {{op::env("nested"), flatten}, "[1,[2],3]"},
      {{op::env("empty"), flatten}, "[]"},
      {{op::env("text"), flatten}, "error: Opcode Flatten: Unsupported type"},
  };
  expect_all(cases, R"({"nested": [[1, [2]], 3], "empty": [], "text": "ab"})");
}

TEST(VmCollectionTest, JoinNeedsTextsAndATextSeparator) {
  const Opcode join = op::plain<OpcodeKind::Join>();
  const ProgramCase cases[] = {
      {{op::env("letters"), op::text(", "), join}, R"("a, b, c")"},
      {{op::env("empty"), op::text(", "), join}, R"("")"},
      {{op::env("mixed"), op::text(", "), join}, "error: Opcode Join: Unexpected type in array on index 1"},
      {{op::env("letters"), op::number("1"), join}, "error: Opcode Join: Unsupported type"},
      {{op::text("abc"), op::text(""), join}, "error: Opcode Join: Unsupported type"},
  };
  expect_all(cases, R"({"letters": ["a", "b", "c"], "empty": [], "mixed": ["a", 1]})");
}

// Slice pops the start (top), then the inclusive end, then the value.
ProgramCase slice(std::string_view value, Opcode end, Opcode start, std::string_view result) {
  return {{op::env(value), std::move(end), std::move(start), op::plain<OpcodeKind::Slice>()}, result};
}

TEST(VmCollectionTest, SliceCutsInclusiveRangesOfArraysAndTexts) {
  const auto n = [](std::string_view text) { return op::number(text); };
  const ProgramCase cases[] = {
      slice("list", n("2"), n("1"), "[20,30]"),
      slice("list", n("3"), n("2"), "[30,40]"),
      slice("list", n("0"), n("1"), "[]"),
      slice("list", n("3"), n("0"), "[10,20,30,40]"),
      slice("list", n("3"), n("2.9"), "[30,40]"),
      slice("list", n("4"), n("1"), "error: Opcode Slice: Index out of range"),
      slice("list", n("1"), n("3"), "error: Opcode Slice: Index out of range"),
      slice("list", n("1"), n("-0.5"), "error: Opcode Slice: Failed to get range from"),
      slice("list", n("-1"), n("0"), "error: Opcode Slice: Failed to get range to"),
      slice("list", op::text("1"), n("0"), "error: Opcode Slice: Unsupported type"),
      slice("text", n("3"), n("1"), R"("bcd")"),
      slice("text", n("0"), n("0"), R"("a")"),
      slice("text", n("5"), n("6"), R"("")"),
      slice("text", n("6"), n("0"), "error: Opcode Slice: Index out of range"),
      slice("accented", n("2"), n("0"), R"("hé")"),
      slice("accented", n("1"), n("0"), "error: Opcode Slice: Index out of range"),
      slice("accented", n("3"), n("2"), "error: Opcode Slice: Index out of range"),
      slice("number", n("1"), n("0"), "error: Opcode Slice: Unsupported type"),
  };
  expect_all(cases, R"({"list": [10, 20, 30, 40], "text": "abcdef", "accented": "héllo",
                        "number": 5})");
}

TEST(VmCollectionTest, CollectionsRunOutOfStackInOrder) {
  const ProgramCase cases[] = {
      {{op::plain<OpcodeKind::Flatten>()}, "error: Stack out of bounds"},
      {{op::text(","), op::plain<OpcodeKind::Join>()}, "error: Stack out of bounds"},
      {{op::number("0"), op::number("0"), op::plain<OpcodeKind::Slice>()}, "error: Stack out of bounds"},
      {{op::number("1"), Opcode::make<OpcodeKind::Interval>(
                             {Bracket::LeftSquareBracket, Bracket::RightSquareBracket})},
       "error: Stack out of bounds"},
  };
  expect_all(cases);
}

}  // namespace
}  // namespace qel::expression
