// One opcode, big work: each row runs a few opcodes over a large value under a budget that the
// opcodes alone stay far inside, so only the charge for the size of the work can exhaust it.
// Removing any size-based charge of the machine makes its row pass where it must fail.

#include <gtest/gtest.h>

#include <string>

#include "core/expression/isolate/isolate.h"
#include "core/types/variable/test_values.h"

namespace qel::expression {
namespace {

using types::testing::value_of;

constexpr std::size_t text_bytes = 3200;  // 200 steps to walk, 404 memory units to make
constexpr std::size_t elements = 200;     // 200 steps to walk, 204 memory units to make

// {"s": 3200 × "a", "t": the same text again, "xs": [0, …, 199], "nested": [xs],
//  "o": {"k0": 0, …, "k199": 199}}
types::Variable big_context() {
  const std::string text(text_bytes, 'a');
  std::string xs = "[";
  std::string members = "{";
  for (std::size_t i = 0; i < elements; ++i) {
    const std::string number = std::to_string(i);
    xs += (i == 0 ? "" : ",") + number;
    members += (i == 0 ? "\"k" : ",\"k") + number + "\":" + number;
  }
  xs += ']';
  members += '}';
  return value_of(R"({"s":")" + text + R"(","t":")" + text + R"(","xs":)" + xs + R"(,"nested":[)" +
                  xs + R"(],"o":)" + members + "}");
}

// A template of `parts` placeholders; Join walks one element per part.
std::string template_of(std::size_t parts) {
  std::string source = "`";
  for (std::size_t i = 0; i < parts; ++i) source += "${1}";
  return source + "`";
}

struct Row {
  std::string source;
  VmLimits limits;
  std::string error;  // the display text of the IsolateError
};

constexpr std::uint64_t plenty = std::uint64_t{1} << 20;
constexpr std::string_view steps = ": Evaluation exceeded its step limit";
constexpr std::string_view memory = ": Evaluation exceeded its memory limit";

std::string failure(std::string_view opcode, std::string_view limit) {
  return "VM error: Opcode " + std::string(opcode) + std::string(limit);
}

TEST(BudgetTest, EachSizeChargeBites) {
  // The template runs each of its opcodes once; half its parts more than that, and only Join's
  // walk of the parts exhausts the budget.
  const std::string many_parts = template_of(100);
  const auto compiled = compile(many_parts, ParseFlavour::Standard);
  ASSERT_TRUE(compiled.has_value());
  const std::uint64_t template_steps = compiled->bytecode().size() + 50;

  const Row rows[] = {
      // A call walks its arguments' top levels: a text, an array, an object.
      {"len(s)", {.steps = 100, .memory_units = plenty}, failure("CallFunction", steps)},
      {"len(xs)", {.steps = 100, .memory_units = plenty}, failure("CallFunction", steps)},
      {"keys(o)", {.steps = 100, .memory_units = plenty}, failure("CallFunction", steps)},
      // Equal compares equally long texts byte for byte.
      {"s == t", {.steps = 100, .memory_units = plenty}, failure("Equal", steps)},
      // In walks the array.
      {"199 in xs", {.steps = 100, .memory_units = plenty}, failure("In", steps)},
      // Add of texts makes the joined text.
      {"s + t", {.steps = plenty, .memory_units = 300}, failure("Add", memory)},
      // Array and Object make a container of their elements or members.
      {"[1, 2, 3]", {.steps = plenty, .memory_units = 6}, failure("Array", memory)},
      {"{a: 1, b: 2}", {.steps = plenty, .memory_units = 5}, failure("Object", memory)},
      // Flatten makes an array of every inner element.
      {"flatMap(nested, #)", {.steps = plenty, .memory_units = 100}, failure("Flatten", memory)},
      // Join walks its parts and makes the joined text.
      {many_parts, {.steps = template_steps, .memory_units = plenty}, failure("Join", steps)},
      {"`${s}`", {.steps = plenty, .memory_units = 300}, failure("Join", memory)},
      // Slice makes the part of an array or a text.
      {"xs[0:199]", {.steps = plenty, .memory_units = 100}, failure("Slice", memory)},
      {"s[0:3199]", {.steps = plenty, .memory_units = 300}, failure("Slice", memory)},
      // Begin makes the elements of a number interval.
      {"count([1..1000], true)", {.steps = plenty, .memory_units = 500}, failure("Begin", memory)},
      // An assignment copies the top level of every object on its path.
      {"o.z = 1", {.steps = plenty, .memory_units = 100}, failure("AssignedObjectStep", memory)},
  };
  Isolate isolate;
  for (const Row& row : rows) {
    isolate.set_environment(big_context());
    isolate.set_limits({});
    ASSERT_TRUE(isolate.run_standard(row.source).has_value()) << row.source;
    isolate.set_limits(row.limits);
    const auto limited = isolate.run_standard(row.source);
    ASSERT_FALSE(limited.has_value()) << row.source;
    EXPECT_EQ(isolate_error_text(limited.error()), row.error) << row.source;
  }
}

}  // namespace
}  // namespace qel::expression
