#include "core/expression/isolate/program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/expression/isolate/isolate.h"
#include "core/types/variable/test_values.h"

namespace qel::expression {
namespace {

using types::testing::value_of;

std::string shown(const std::expected<types::Variable, IsolateError>& result) {
  return result ? types::variable_display_text(*result)
                : "error: " + isolate_error_text(result.error());
}

std::string shown(const std::expected<bool, IsolateError>& result) {
  return result ? (*result ? "true" : "false") : "error: " + isolate_error_text(result.error());
}

template <class Program>
std::string compile_error_or(const std::expected<Program, IsolateError>& program) {
  return program ? std::string() : "error: " + isolate_error_text(program.error());
}

struct UnaryCase {
  std::string_view environment;
  std::string_view source;
};

// Unary tests of every stage's outcome: a result, a value that is not a boolean, and an error
// of each stage.
constexpr UnaryCase unary_cases[] = {
    {R"({"$": 7})", "> 5"},
    {R"({"$": "silver"})", "'gold', 'silver'"},
    {R"({"$": 5})", "[1..5)"},
    {R"({"$": 1})", "in [1, 2] and not in [2]"},
    {R"({"$": "x"})", "> 5"},
    {R"({"$": 3})", "$ + 1"},
    {R"({"$": 3})", "a && b"},
    {R"({"$": 3})", "1 2"},
    {R"({"$": 3})", ""},
    {R"({"$": 3})", "len()"},
    {R"({"$": [1, 2]})", "len($) == 2"},
};

TEST(ProgramTest, AUnaryProgramGivesWhatRunningTheSourceGives) {
  Isolate afresh;
  Isolate first;
  Isolate second;
  for (const UnaryCase& c : unary_cases) {
    afresh.set_environment(value_of(c.environment));
    const std::string expected = shown(afresh.run_unary(c.source));
    const auto program = compile(c.source, ParseFlavour::Unary);
    if (!program) {
      EXPECT_EQ(compile_error_or(program), expected) << c.source;
      continue;
    }
    EXPECT_EQ(program->flavour(), ParseFlavour::Unary);
    for (Isolate* isolate : {&first, &second}) {
      for (int run = 0; run < 3; ++run) {
        isolate->set_environment(value_of(c.environment));
        EXPECT_EQ(shown(isolate->run_unary(*program)), expected) << c.source << " run " << run;
      }
    }
  }
}

// Nothing is borrowed: the source and everything compiled from it can go, and the Program can
// move, before it runs.
TEST(ProgramTest, OwnsEverythingItsBytecodeRefersTo) {
  std::string source = R"(customer.tier == "gold" and `${name}!` == "Ana!" and o["k"].x == 1)";
  auto compiled = compile(source, ParseFlavour::Standard);
  ASSERT_TRUE(compiled.has_value());
  const std::string kept_source = source;
  source.assign(source.size(), '#');
  source.clear();
  source.shrink_to_fit();

  std::vector<Program> programs;
  programs.push_back(std::move(*compiled));
  programs.reserve(8);  // moves the Program once more
  const Program& program = programs.front();
  EXPECT_EQ(program.source(), kept_source);

  Isolate isolate;
  isolate.set_environment(
      value_of(R"({"customer": {"tier": "gold"}, "name": "Ana", "o": {"k": {"x": 1}}})"));
  EXPECT_EQ(shown(isolate.run(program)), "true");
  isolate.set_environment(value_of(R"({"customer": {"tier": "silver"}})"));
  EXPECT_EQ(shown(isolate.run(program)), "false");
}

// A pushed text becomes one String per run, however often the run pushes it.
TEST(ProgramTest, MakesEachTextOncePerRun) {
  const auto program = compile("map([1, 2, 3], 'a')", ParseFlavour::Standard);
  ASSERT_TRUE(program.has_value());
  Isolate isolate;
  const auto first = isolate.run(*program);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(types::variable_display_text(*first), R"(["a","a","a"])");
  const auto elements = (*first->as_array())->read();
  EXPECT_EQ(elements->front().as_string()->get(), elements->back().as_string()->get());

  // Another run makes its own, so values of one run never reach another through the program.
  const auto second = isolate.run(*program);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE((*second->as_array())->read()->front().as_string()->get(),
            elements->front().as_string()->get());
}

// A Program holds no counted value, so isolates on several threads may run one at the same time.
TEST(ProgramTest, RunsOnSeveralThreadsAtOnce) {
  struct Case {
    std::string_view source;
    std::string_view context;
  };
  constexpr Case cases[] = {
      {R"(a * b + 10 > 50 and name == "x")", R"({"a": 7, "b": 8, "name": "x"})"},
      {"map(filter(xs, # > 1), `n${#}`)", R"({"xs": [1, 2, 3]})"},
      {"{k: o.p[0], 'l': len(s)}", R"({"o": {"p": ["v"]}, "s": "abc"})"},
      {"a = 'q'; b = a + 'r'; b", "{}"},
      {"o.p < 1", R"({"o": {"p": "text"}})"},
  };
  std::vector<std::shared_ptr<const Program>> programs;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    auto program = compile(c.source, ParseFlavour::Standard);
    ASSERT_TRUE(program.has_value()) << c.source;
    programs.push_back(std::make_shared<const Program>(std::move(*program)));
    Isolate afresh;
    afresh.set_environment(value_of(c.context));
    expected.push_back(shown(afresh.run_standard(c.source)));
  }

  constexpr int runs = 200;
  std::vector<std::vector<std::string>> seen(2);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] {
      Isolate isolate;  // made, used and dropped on this thread, as are its values
      for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
          isolate.set_environment(value_of(cases[i].context));
          std::string outcome = shown(isolate.run(*programs[i]));
          if (run == 0 || outcome != seen[t][i]) seen[t].push_back(std::move(outcome));
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<std::string>& outcomes : seen) {
    EXPECT_EQ(outcomes, expected);  // one entry per case: every run gave the same
  }
}

}  // namespace
}  // namespace qel::expression
