// Bad input of every kind ends in a value or an error, never in a crash, a run without end or
// memory without bound; the isolate stays usable afterwards.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "core/expression/isolate/isolate.h"
#include "core/types/variable/test_values.h"

namespace qel::expression {
namespace {

using types::testing::value_of;

std::string shown(const std::expected<types::Variable, IsolateError>& result) {
  return result ? types::variable_display_text(*result) : "error: " + isolate_error_text(result.error());
}

// Builds the long sources below; zero times gives an empty string.
std::string repeated(std::string_view fragment, std::size_t times) {
  std::string out;
  out.reserve(fragment.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += fragment;
  return out;
}

// Three ways to grow: doubling a text, splicing an array (100000 times 1000 elements) and looping
// over a huge interval. Each must end in an error of its own opcode, and the isolate must still
// work after all three.
TEST(RobustnessTest, StopsRunsThatWouldGrowWithoutBound) {
  Isolate isolate;
  isolate.set_environment(value_of("{}"));
  // Each assignment doubles the text: forty of them would need terabytes.
  std::string doubling = "a = 'xxxxxxxxxxxxxxxx'";
  for (int i = 0; i < 40; ++i) doubling += "; a = a + a";
  // Ending in a comparison makes the program's value a boolean, so the error can only come from
  // the work before it.
  doubling += "; a == ''";
  EXPECT_EQ(shown(isolate.run_standard(doubling)),
            "error: VM error: Opcode Add: Evaluation exceeded its memory limit");

  // The same array spliced into itself a hundred thousand times.
  EXPECT_EQ(shown(isolate.run_standard("xs = map([1..1000], #); count(flatMap([1..100000], xs), true)")),
            "error: VM error: Opcode Flatten: Evaluation exceeded its memory limit");

  // The interval is refused for its element count, with a message apart from that of the memory
  // limit.
  EXPECT_EQ(shown(isolate.run_standard("map([0..1e15], #)")),
            "error: VM error: Opcode Begin: Interval holds more than 1000000 elements to iterate");
  EXPECT_EQ(shown(isolate.run_standard("1 + 1")), "2");
}

TEST(RobustnessTest, StopsNestedLoopsAtTheStepLimit) {
  // The defaults stop this after some seconds; smaller limits take the same path quickly.
  Isolate isolate;
  // Left alone, this would take 100000 * 100000 inner rounds. The memory limit leaves room for the
  // outer and inner arrays together, so the steps run out first.
  isolate.set_limits({.steps = 2'000'000, .memory_units = 1'000'000});
  const auto result = isolate.run_standard("count([1..100000], count([1..100000], true) > 0)");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), IsolateError::Kind::VMError);
  // Which opcode meets the limit depends on how the loop compiles, so only the error kind and the
  // end of the message are checked.
  EXPECT_NE(isolate_error_text(result.error()).find("exceeded its step limit"), std::string::npos)
      << isolate_error_text(result.error());
  // One expanded interval of 100000 elements fits in 150000 units, but the inner one on top of it
  // does not. The same shape with 10 elements passes under these limits.
  isolate.set_limits({.steps = 2'000'000, .memory_units = 150'000});
  EXPECT_EQ(shown(isolate.run_standard("count([1..100000], count([1..100000], true) > 0)")),
            "error: VM error: Opcode Begin: Evaluation exceeded its memory limit");
  EXPECT_EQ(shown(isolate.run_standard("count([1..10], count([1..10], true) > 0)")), "10");
}

TEST(RobustnessTest, EvaluatesDeeplyNestedSources) {
  // Deep enough that a stage calling itself once for each level could exhaust the thread's stack.
  const std::size_t depth = 20000;
  struct Case {
    std::string source;
    std::string_view result;
  };
  // The depth is even, so the "not"s and minus signs cancel out. The sum is 1 + 20000 = 20001. The
  // nested brackets form an array with one element, so the count is 1. In the path, a.b is an
  // empty object, the next .b gives null, and null stays null for the remaining steps.
  const Case cases[] = {
      {repeated("(", depth) + "1" + repeated(")", depth), "1"},
      {"1" + repeated(" + 1", depth), "20001"},
      {repeated("not ", depth) + "true", "true"},
      {repeated("-", depth) + "2", "2"},
      {"count(" + repeated("[", 5000) + repeated("]", 5000) + ", true)", "1"},
      {"a" + repeated(".b", depth), "null"},
      {repeated("a[", 3000) + "0" + repeated("]", 3000), "null"},
      {repeated("true ? ", depth) + "1" + repeated(" : 0", depth), "1"},
  };
  Isolate isolate;
  isolate.set_environment(value_of(R"({"a": {"b": {}}})"));
  for (const Case& c : cases) {
    // The longest source has over 200000 characters, so a failure prints only its beginning.
    EXPECT_EQ(shown(isolate.run_standard(c.source)), c.result) << c.source.substr(0, 30);
  }
}

// Sources put together at random from fragments of the language: whatever comes out is a value or
// an error, in both flavours.
TEST(RobustnessTest, SurvivesRandomSources) {
  // The size must match the list: a larger number would compile and add empty fragments at the
  // end.
  static constexpr std::array<std::string_view, 58> fragments{
      "1",     "0",     "-",     "+",     "*",     "/",     "%",     "^",     "2.5",  "1e15",
      "'a'",   "\"b\"", "`",     "${",    "}",     "[",     "]",     "(",     ")",    "{",
      "..",    ",",     ":",     "?",     "=",     ";",     "#",     "$",     "$root", "x",
      "x.y",   "xs",    "and",   "or",    "not",   "in",    "not in", "==",   "!=",   "<",
      ">=",    "??",    "null",  "true",  "map(", "filter(", "count(", "all(", "len(", "d(",
      "flatMap(", ".add(", "[1..3]", "(0..5]", "xs[0]", "xs[1:]", "o.k", "a = 1;"};
  // With a fixed seed, a source that fails comes up again on the next run. The standard fixes the
  // output of mt19937, and % is used because the results of library distributions may differ
  // between platforms.
  std::mt19937 random(20240501);
  Isolate isolate;
  isolate.set_limits({.steps = 200'000, .memory_units = 200'000});
  // The members match the names among the fragments, so sources that parse can work on real
  // values, and "$" serves the unary runs.
  const types::Variable context =
      value_of(R"({"x": {"y": 2}, "xs": [1, "a", null, [2]], "o": {"k": "v"}, "$": 3})");
  for (int round = 0; round < 20000; ++round) {
    std::string source;
    const std::size_t length = 1 + random() % 14;
    for (std::size_t i = 0; i < length; ++i) {
      source += fragments[random() % fragments.size()];
      // About one fragment in three gets no space after it, so neighbours can fuse into other
      // tokens: "=" followed by "=" reads as "==".
      if (random() % 3 != 0) source += ' ';
    }
    isolate.set_environment(context);
    const auto standard = isolate.run_standard(source);
    // A value is as good as an error here; the only demand on an error is that it has a text.
    if (!standard) {
      EXPECT_FALSE(isolate_error_text(standard.error()).empty()) << source;
    }
    isolate.set_environment(context);
    const auto unary = isolate.run_unary(source);
    if (!unary) {
      EXPECT_FALSE(isolate_error_text(unary.error()).empty()) << source;
    }
  }
  // The random sources include assignments to a and runs cut off by a limit. x.y must still be 2
  // in the shared context, giving 4.
  isolate.set_environment(context);
  EXPECT_EQ(shown(isolate.run_standard("x.y * 2")), "4");
}

TEST(RobustnessTest, SurvivesRandomBytes) {
  std::mt19937 random(7);
  Isolate isolate;
  isolate.set_limits({.steps = 100'000, .memory_units = 100'000});
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 23, so the empty source is covered too.
    std::string source(random() % 24, '\0');
    // Any byte may occur, including zero and sequences that are not valid UTF-8. The string
    // carries its length, so a zero byte does not end the source.
    for (char& byte : source) byte = static_cast<char>(random() % 256);
    (void)isolate.run_standard(source);
    (void)isolate.run_unary(source);
  }
  // The outcomes above are dropped, since returning at all is what counts there; this run shows
  // that the isolate still works.
  EXPECT_EQ(shown(isolate.run_standard("1 + 1")), "2");
}

}  // namespace
}  // namespace qel::expression
