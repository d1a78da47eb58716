/*
 * Checks how unary tests are parsed, using tables of sources with the expected tree and outcome.
 * Each case runs through parse_for_test in the unary flavour, and both texts must match exactly,
 * so a change in the tree printer's format or in the wording of an error breaks cases here as
 * well. The suites cover parts that begin with an operator, the completion of bare operands, and
 * the joining of several parts.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "core/expression/parser/parser_test_support.h"

namespace qel::expression {
namespace {

using testing_support::parse_for_test;

// The views refer to string literals, which live as long as the program, so cases can be copied
// freely. The tree is expected for failing sources too, with the error node in its place.
struct UnaryCase {
  std::string_view source;
  std::string_view tree;
  std::string_view outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnaryCase; a failing case is then shown by its source.
void PrintTo(const UnaryCase& c, std::ostream* os) { *os << c.source; }

class UnaryParse : public testing::TestWithParam<UnaryCase> {};

TEST_P(UnaryParse, TreeAndOutcome) {
  const auto parsed = parse_for_test(GetParam().source, ParseFlavour::Unary);
  // EXPECT rather than ASSERT lets a wrong tree and a wrong outcome show up in the same run.
  EXPECT_EQ(parsed.tree, GetParam().tree);
  EXPECT_EQ(parsed.outcome, GetParam().outcome);
}

// The part starts with the operator, and the reference is added on its left. A missing operand is
// reported at the end of the source with an empty range: `> 1 +` is five characters long, hence
// (5, 5).
INSTANTIATE_TEST_SUITE_P(
    Comparisons, UnaryParse,
    testing::Values(UnaryCase{"> 5", "($ > 5)", ""}, UnaryCase{"<= 5", "($ <= 5)", ""},
                    UnaryCase{"== 'a'", "($ == 'a')", ""}, UnaryCase{"!= null", "($ != null)", ""},
                    UnaryCase{"not in [1, 2]", "($ not in [1, 2])", ""},
                    UnaryCase{"in [1..5)", "($ in Interval[1, 5))", ""},
                    UnaryCase{"> 1 < 2", "($ > (1 < 2))", ""},
                    UnaryCase{">", "($ > Error<Expected a literal at (1, 1)>)",
                              "Expected a literal at (1, 1)"},
                    UnaryCase{"> 1 +", "($ > (1 + Error<Expected a literal at (5, 5)>))",
                              "Expected a literal at (5, 5)"}));

// The kind of the operand picks the form. Conditionals count as Boolean or Collection only if both
// branches do, so `a ? [1] : 2` is compared with `==`. In `(> 5)` the operator is not the first
// token of the part, so the shorthand does not apply: an error node stands in for the left
// operand, and the comparison around it still makes the whole Boolean.
INSTANTIATE_TEST_SUITE_P(
    Completion, UnaryParse,
    testing::Values(
        UnaryCase{"5", "($ == 5)", ""}, UnaryCase{"'gold'", "($ == 'gold')", ""},
        UnaryCase{"true", "($ == true)", ""}, UnaryCase{"-1", "($ == (-1))", ""},
        UnaryCase{"x", "($ == x)", ""}, UnaryCase{"[1, 2]", "($ in [1, 2])", ""},
        UnaryCase{"[1..5)", "($ in Interval[1, 5))", ""},
        UnaryCase{"split(s, ',')", "($ in split(s, ','))", ""},
        UnaryCase{"a[1:2]", "($ in Slice(a, 1, 2))", ""},
        UnaryCase{"contains($, 'a')", "bool(contains($, 'a'))", ""},
        UnaryCase{"$ > 5", "bool(($ > 5))", ""},
        UnaryCase{"not x", "($ == (not x))", ""},
        UnaryCase{"not contains($, 'a')", "bool((not contains($, 'a')))", ""},
        UnaryCase{"bool(x)", "($ == bool(x))", ""},
        UnaryCase{"(x > 1)", "bool(Paren((x > 1)))", ""},
        UnaryCase{"a ? 1 : 2", "($ == Cond(a, 1, 2))", ""},
        UnaryCase{"a ? [1] : [2]", "($ in Cond(a, [1], [2]))", ""},
        UnaryCase{"a ? [1] : 2", "($ == Cond(a, [1], 2))", ""},
        UnaryCase{"a ? x > 1 : x < 1", "bool(Cond(a, (x > 1), (x < 1)))", ""},
        UnaryCase{"a ? x > 1 : 2", "($ == Cond(a, (x > 1), 2))", ""},
        UnaryCase{"[1] + [2]", "($ in ([1] + [2]))", ""},
        UnaryCase{"[1] + 2", "($ == ([1] + 2))", ""},
        UnaryCase{"(1 > 2) + (2 > 1)", "bool((Paren((1 > 2)) + Paren((2 > 1))))", ""},
        UnaryCase{"(1 > 2) + 2", "($ == (Paren((1 > 2)) + 2))", ""},
        UnaryCase{"1 ?? 2", "bool((1 ?? 2))", ""},  // "??" is a logical operator
        UnaryCase{"date(x)", "($ == date(x))", ""},
        UnaryCase{"keys(x)", "($ in keys(x))", ""},
        UnaryCase{"d(x).isValid()", "bool(d(x)->isValid())", ""},
        UnaryCase{"d(x).year()", "($ == d(x)->year())", ""},
        UnaryCase{"some(xs, # > 1)", "bool(some(xs, Closure((Pointer > 1))))", ""},
        UnaryCase{"map(xs, # > 1)", "($ in map(xs, Closure((Pointer > 1))))", ""},
        UnaryCase{"count(xs, # > 1)", "($ == count(xs, Closure((Pointer > 1))))", ""},
        UnaryCase{"", "bool(Error<Expected a literal at (0, 0)>)", "Expected a literal at (0, 0)"},
        UnaryCase{"(> 5)", "bool(Paren((Error<Unexpected token: Operator at (1, 2); Expected "
                           "UnaryOperator.> > 5)))",
                  "Unexpected token: Operator at (1, 2); Expected UnaryOperator."}));

// Each part is completed before it is joined, so `a and b` tests the reference against both names.
// Inside a closure `and` and `or` belong to the closure's body and also group from left to right.
// Plain parentheses do not take them: in `(a and b)` the error covers `and` at 3 to 6, the joining
// goes on with b, and the closing bracket is left over. The outcome is then Incomplete, because
// parse_for_test looks for unread tokens before it looks for errors.
INSTANTIATE_TEST_SUITE_P(
    Joining, UnaryParse,
    testing::Values(
        UnaryCase{"'gold', 'silver'", "(($ == 'gold') or ($ == 'silver'))", ""},
        UnaryCase{"> 1, < 0 and > -5", "((($ > 1) or ($ < 0)) and ($ > (-5)))", ""},
        UnaryCase{"in [1, 2] and not in [2]", "(($ in [1, 2]) and ($ not in [2]))", ""},
        UnaryCase{"a, b and c", "((($ == a) or ($ == b)) and ($ == c))", ""},
        UnaryCase{"a and b, c", "((($ == a) and ($ == b)) or ($ == c))", ""},
        UnaryCase{"a or b", "(($ == a) or ($ == b))", ""},
        UnaryCase{"1,", "(($ == 1) or bool(Error<Expected a literal at (2, 2)>))",
                  "Expected a literal at (2, 2)"},
        UnaryCase{"1 2", "($ == 1)", "Incomplete"},
        UnaryCase{"(a and b)", "(bool(Error<Unexpected token: Operator at (3, 6); Expected "
                               "Bracket.>) and ($ == b))",
                  "Incomplete"},
        UnaryCase{"filter(xs, # > 1 and # < 5)",
                  "($ in filter(xs, Closure(((Pointer > 1) and (Pointer < 5)))))", ""},
        UnaryCase{"some(xs, # > 1 or # < 5 and # > 2)",
                  "bool(some(xs, Closure((((Pointer > 1) or (Pointer < 5)) and (Pointer > 2)))))",
                  ""},
        UnaryCase{"some(xs, (# > 1 and # < 5))",
                  "bool(some(xs, Closure((Error<Unexpected token: Operator at (16, 19); "
                  "Expected Bracket.> and (Pointer < 5)))))",
                  "Incomplete"},
        UnaryCase{"a ?? b, c", "(bool((a ?? b)) or ($ == c))", ""}));

}  // namespace
}  // namespace qel::expression
