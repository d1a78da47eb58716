// Small expressions that ask for a great deal of work or memory, under the normal budgets: each
// ends in its limit error instead of running for minutes or exhausting memory.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/expression/isolate/isolate.h"

namespace qel::expression {
namespace {

// `name = seed; name = name + name; …`: a text or list of 2^doublings times the seed, built in
// the expression itself, so no context has to hold it.
std::string doubled(std::string_view name, std::string_view seed, int doublings,
             std::string_view join = "{0} + {0}") {
  std::string source = std::string(name) + " = " + std::string(seed);
  std::string step(join);
  for (std::size_t at = step.find("{0}"); at != std::string::npos; at = step.find("{0}")) {
    step.replace(at, 3, name);
  }
  for (int i = 0; i < doublings; ++i) source += "; " + std::string(name) + " = " + step;
  return source + "; ";
}

constexpr std::string_view step_limit = "Evaluation exceeded its step limit";
constexpr std::string_view memory_limit = "Evaluation exceeded its memory limit";

struct BudgetCase {
  std::string name;
  std::string source;
  std::string_view error;   // the end of the error text
  types::Variable context;  // an object
};

BudgetCase row(std::string name, std::string source, std::string_view error,
               types::Variable context = types::variable_empty_object()) {
  return BudgetCase{std::move(name), std::move(source), error, std::move(context)};
}

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class RunBudget : public testing::TestWithParam<BudgetCase> {};

TEST_P(RunBudget, EndsInItsLimitError) {
  const BudgetCase& c = GetParam();
  Isolate isolate;
  isolate.set_environment(c.context);
  const auto result = isolate.run_standard(c.source);
  ASSERT_FALSE(result.has_value()) << types::variable_display_text(*result).substr(0, 80);
  const std::string text = isolate_error_text(result.error());
  EXPECT_TRUE(text.ends_with(c.error)) << text;
  // The isolate is usable afterwards.
  EXPECT_EQ(types::variable_display_text(*isolate.run_standard("1 + 1")), "2");
}

const std::string text_16k = doubled("s", "'abcdefghijklmnop'", 10);
const std::string text_128k = doubled("s", "'abcdefghijklmnop'", 13);
const std::string numbers_100k = "xs = map([1..100000], #); ";

// {"t": 100,000 letters a and b in no order an automaton could make use of}.
types::Variable random_letters() {
  std::string text(100'000, 'a');
  std::uint32_t state = 12345;
  for (char& letter : text) {
    state = state * 1103515245u + 12345u;
    if ((state >> 16) & 1u) letter = 'b';
  }
  types::VariableMap members;
  members.insert(types::shared_text("t"), types::variable_from_str(text));
  return types::variable_from_map(std::move(members));
}

// {"o": an object of 10,000 members}.
types::Variable many_members() {
  types::VariableMap members;
  for (int i = 0; i < 10'000; ++i) {
    members.insert(types::shared_text("k" + std::to_string(i)), types::Variable(true));
  }
  types::VariableMap context;
  context.insert(types::shared_text("o"), types::variable_from_map(std::move(members)));
  return types::variable_from_map(std::move(context));
}

INSTANTIATE_TEST_SUITE_P(
    SmallExpressionsBigWork, RunBudget,
    testing::Values(
        // Each flatten doubles the list: 2^29 elements by the end.
        row("flatten_doubling", doubled("a", "[1]", 29, "flatten([{0}, {0}])") + "len(a)",
            memory_limit),
        // Every split makes 16,386 texts, and map keeps them all.
        row("split_into_characters_kept", text_16k + "len(map([1..10000], split(s, '')))",
            memory_limit),
        row("split_into_characters_dropped",
            text_16k + "count([1..100000], len(split(s, '')) > 0)", memory_limit),
        row("split_by_separator", text_16k + "count([1..100000], len(split(s, 'a')) > 0)",
            memory_limit),
        // Every element is compared to the end before it differs.
        row("contains_among_long_texts",
            text_16k + "xs = map([1..10000], s); t = s[0:16382] + 'X'; "
            "count([1..100000], contains(xs, t))",
            step_limit),
        row("upper", text_16k + "count([1..100000], len(upper(s)) > 0)", memory_limit),
        row("lower", text_16k + "count([1..100000], len(lower(s)) > 0)", memory_limit),
        // 2^34 cells of the edit distance table in one call.
        row("fuzzy_match_of_two_long_texts", text_128k + "fuzzyMatch(s, s)", step_limit),
        row("fuzzy_match_of_a_long_list",
            "xs = map([1..20000], 'abcdefghijklmnopqrstuvwxyz'); "
            "count([1..1000], len(fuzzyMatch(xs, 'abcdefghijklmnopqrstuvwxyz')) > 0)",
            step_limit),
        // 2,048 groups that may each be empty, on 2,048 characters.
        row("extract_with_thousands_of_groups",
            doubled("g", "'(a*)'", 11) + doubled("t", "'aaaa'", 9) + "len(extract(t, g))",
            step_limit),
        row("matches_compiling_a_long_pattern_again_and_again",
            doubled("p", "'(a|b)*c'", 7) + "count([1..100000], matches('abc', p))",
            step_limit),
        row("matches_on_a_long_text",
            text_16k + "count([1..100000], matches(s, '(a|b)*z'))", step_limit),
        // The pattern outgrows the automaton's cache, so every letter meets every instruction.
        row("matches_outgrowing_its_automaton",
            "count([1..100], matches(t, '[ab]*a[ab]{200}c'))", step_limit, random_letters()),
        row("is_numeric_of_a_long_number",
            doubled("s", "'1234567890123456'", 10) + "count([1..100000], isNumeric(s))",
            step_limit),
        row("mode", numbers_100k + "count([1..1000], mode(xs) > 0)", step_limit),
        row("median", numbers_100k + "count([1..1000], median(xs) > 0)", step_limit),
        row("keys", numbers_100k + "count([1..1000], len(keys(xs)) > 0)", memory_limit),
        row("values", "count([1..100000], len(values(o)) > 0)", memory_limit, many_members()),
        row("date_calls",
            "count([1..10000], count([1..10000], d('2024-01-15', 'UTC').add(1, 'day')"
            ".isAfter(d('2024-01-15', 'UTC'))) > 0)",
            step_limit)),
    [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qel::expression
