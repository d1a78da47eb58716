/*
 * Checks the parser from source text to result. The tables pair a source with its printed tree and
 * its outcome, and one parameterised test runs them all; the last two tests call lex_source and
 * parse_tokens directly to check the error texts and the reuse of the arena. In the printed trees
 * names stand bare and strings in single quotes, and positions are start and end offsets with the
 * end excluded. The outcome is Incomplete when tokens are left over, even if the tree also holds
 * an error node.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "core/expression/parser/parser_test_support.h"

namespace qel::expression {
namespace {

using testing_support::parse_for_test;

// The tree is compared even when the parse fails, so a case also fixes where in the tree an error
// node sits and what is kept around it.
struct ParseCase {
  std::string_view source;
  std::string_view tree;
  std::string_view outcome;  // "" for a clean parse
};

// GoogleTest finds this overload through the namespace of ParseCase and uses it to print the
// parameter, so a failing case is shown by its source text instead of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.source; }

class StandardParse : public testing::TestWithParam<ParseCase> {};

// The two checks are EXPECT, not ASSERT, so a wrong tree doesn't hide a wrong outcome for the same
// source.
TEST_P(StandardParse, TreeAndOutcome) {
  const auto parsed = parse_for_test(GetParam().source, ParseFlavour::Standard);
  EXPECT_EQ(parsed.tree, GetParam().tree);
  EXPECT_EQ(parsed.outcome, GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Operators, StandardParse,
    testing::Values(
        ParseCase{"", "Error<Unexpected end of unary expression at (0, 0)>",
                  "Unexpected end of unary expression at (0, 0)"},
        ParseCase{"1 + 2 * 3", "(1 + (2 * 3))", ""},
        ParseCase{"1 - 2 - 3", "((1 - 2) - 3)", ""},
        ParseCase{"2 ^ 3 ^ 2", "(2 ^ (3 ^ 2))", ""},
        ParseCase{"-2 ^ 2", "((-2) ^ 2)", ""},
        ParseCase{"-a * b", "((-a) * b)", ""},
        ParseCase{"-x.y", "(-Member(x, 'y'))", ""},
        ParseCase{"+x", "(+x)", ""},
        ParseCase{"--x", "(-(-x))", ""},
        ParseCase{"not 2 * 3", "(not (2 * 3))", ""},
        ParseCase{"not 1 + 2", "((not 1) + 2)", ""},
        ParseCase{"not x == y", "((not x) == y)", ""},
        ParseCase{"not a and b", "((not a) and b)", ""},
        ParseCase{"!x", "(not x)", ""},
        ParseCase{"a ?? b * c", "((a ?? b) * c)", ""},
        ParseCase{"a ?? b + c", "((a ?? b) + c)", ""},
        ParseCase{"a + b ?? c", "(a + (b ?? c))", ""},
        ParseCase{"a < b < c", "((a < b) < c)", ""},
        ParseCase{"a in b == c", "((a in b) == c)", ""},
        ParseCase{"x not in y", "(x not in y)", ""},
        ParseCase{"a or b and c", "(a or (b and c))", ""},
        ParseCase{"a and b or c", "((a and b) or c)", ""},
        ParseCase{"a % b / c", "((a % b) / c)", ""},
        ParseCase{"a ? b : c ? d : e", "Cond(a, b, Cond(c, d, e))", ""},
        ParseCase{"1 + a ? 1 : 2", "Cond((1 + a), 1, 2)", ""},
        ParseCase{"1 + (a ? 1 : 2)", "(1 + Paren(Cond(a, 1, 2)))", ""},
        ParseCase{"a ? b", "Error<Unexpected token: None at (5, 5); Expected Operator.>",
                  "Unexpected token: None at (5, 5); Expected Operator."},
        ParseCase{"a ? b c", "Error<Unexpected token: Literal at (6, 7); Expected Operator.>",
                  "Incomplete"},
        ParseCase{"* 2",
                  "(Error<Unexpected token: Operator at (0, 1); Expected UnaryOperator.> * 2)",
                  "Unexpected token: Operator at (0, 1); Expected UnaryOperator."},
        ParseCase{"1 +", "(1 + Error<Unexpected end of unary expression at (3, 3)>)",
                  "Unexpected end of unary expression at (3, 3)"},
        ParseCase{"1 + )", "(1 + Error<Invalid syntax at (3, 3)>)", "Incomplete"},
        ParseCase{"1 2", "1", "Incomplete"},
        ParseCase{"a = = b", "Error<Unexpected token: Operator at (4, 5); Expected Operator.>",
                  "Incomplete"}));

// Pins the tidying of numbers and the limits of the decimal type: 28 fraction digits are kept, the
// 29 nines are refused, and "1.50" keeps its last zero. A backslash doesn't escape a quote, so the
// C++ literal "'a\\'" is a complete string of two characters. A refused number stays unread and
// gives Incomplete. In "`${}`" the "}" is first refused as an expression and then accepted as the
// end of one, so the input is used up and the error text itself is the outcome.
INSTANTIATE_TEST_SUITE_P(
    Literals, StandardParse,
    testing::Values(
        ParseCase{"true", "true", ""}, ParseCase{"false", "false", ""},
        ParseCase{"null", "null", ""}, ParseCase{"'a'", "'a'", ""},
        ParseCase{"\"\"", "''", ""}, ParseCase{"'a\\'", "'a\\'", ""},
        ParseCase{"1_000.5", "1000.5", ""}, ParseCase{"2e-3", "0.002", ""},
        ParseCase{"1.50", "1.50", ""}, ParseCase{"1.", "1", ""},
        ParseCase{"1.e2", "100", ""}, ParseCase{"1.5e1", "15", ""},
        ParseCase{"1._", "1", ""}, ParseCase{"1_.e1", "10", ""}, ParseCase{"1._5", "1.5", ""},
        ParseCase{"1e100", "Error<Invalid number: 1e100 at (0, 5)>", "Incomplete"},
        ParseCase{"99999999999999999999999999999",
                  "Error<Invalid number: 99999999999999999999999999999 at (0, 29)>",
                  "Incomplete"},
        ParseCase{"0.1234567890123456789012345678", "0.1234567890123456789012345678", ""},
        ParseCase{")", "Error<Invalid syntax at (0, 0)>", "Incomplete"},
        ParseCase{"]", "Error<Invalid syntax at (0, 0)>", "Incomplete"},
        ParseCase{"}", "Error<Unexpected RightCurlyBracket token at (0, 1)>", "Incomplete"},
        ParseCase{"`a${1 + 2}b`", "Template('a', (1 + 2), 'b')", ""},
        ParseCase{"`${x}`", "Template('', x)", ""},
        ParseCase{"``", "Template()", ""},
        ParseCase{"`a${b`", "Template('a', b, Error<Unexpected token: Literal at (1, 5); "
                            "Expected TemplateString.>, 'a${b')",
                  "Unexpected token: Literal at (1, 5); Expected TemplateString."},
        ParseCase{"`${}`", "Template('', Error<Unexpected TemplateString token at (3, 4)>)",
                  "Unexpected TemplateString token at (3, 4)"},
        ParseCase{"`${1 2}`",
                  "Error<Unexpected token: Number at (5, 6); Expected Valid TemplateString token.>",
                  "Incomplete"}));

// Sets the two kinds of collection side by side. An array allows a trailing comma and a postfix
// chain, an object neither. Keys print in quotes when they are fixed strings and bare when
// computed, as with "[k]", and a repeated key is kept twice, since the parser doesn't merge pairs.
// An object cut off by the end of input keeps its pairs and gains one with a null key, while an
// array cut off the same way is replaced by the error.
INSTANTIATE_TEST_SUITE_P(
    Collections, StandardParse,
    testing::Values(
        ParseCase{"[1, 2, 3,]", "[1, 2, 3]", ""}, ParseCase{"[]", "[]", ""},
        ParseCase{"[1 2]", "Error<Unexpected token: Number at (3, 4); Expected Operator.>",
                  "Incomplete"},
        ParseCase{"[1,", "Error<Unexpected token: None at (3, 3); Expected Operator.>",
                  "Unexpected token: None at (3, 3); Expected Operator."},
        ParseCase{"[", "Error<Unexpected token: None at (1, 1); Expected Operator.>",
                  "Unexpected token: None at (1, 1); Expected Operator."},
        ParseCase{"[1, 2][0]", "Member([1, 2], 0)", ""},
        ParseCase{"{a: 1, \"b\": 2, [k]: 3, 4: 5, true: 6}",
                  "{'a': 1, 'b': 2, k: 3, '4': 5, 'true': 6}", ""},
        ParseCase{"{$: 1, $root: 2, #: 3, null: 4}", "{'$': 1, '$root': 2, '#': 3, 'null': 4}",
                  ""},
        ParseCase{"{a: 1, a: 2}", "{'a': 1, 'a': 2}", ""},
        ParseCase{"{}", "{}", ""},
        ParseCase{"{a: 1", "{'a': 1, null: Error<Unexpected token: None at (5, 5); Expected Bracket.>}",
                  "Unexpected token: None at (5, 5); Expected Bracket."},
        ParseCase{"{a: 1,}",
                  "Error<Unexpected token: Bracket at (6, 7); Expected Operator.>", "Incomplete"},
        ParseCase{"{a 1}", "Error<Unexpected token: Number at (3, 4); Expected Operator.>",
                  "Incomplete"},
        ParseCase{"{a: 1 2}", "Error<Invalid object syntax at (6, 7)>", "Incomplete"},
        ParseCase{"{`a`: 1}", "Error<Unexpected token: QuotationMark at (1, 2); Expected Operator.>",
                  "Incomplete"},
        ParseCase{"{", "Error<Unexpected token: None at (1, 1); Expected Operator.>",
                  "Unexpected token: None at (1, 1); Expected Operator."},
        ParseCase{"{[k: 1}", "{Error<Unexpected token: Operator at (3, 4); Expected Bracket.>: 1}",
                  "Unexpected token: Operator at (3, 4); Expected Bracket."},
        ParseCase{"{a: 1}.a", "{'a': 1}", "Incomplete"}));

// Covers chains and their failures; "_" in a printed slice is an omitted bound. When the input
// ends inside the brackets the error usually wraps what was built, but a wrong token, as in "a[1
// 2]", replaces the access with the bare error. "a.+b" and "a.1" both hold a bad property. In the
// first the "+" is then used as an operator, so the error text is reported, while in the second
// the "1" is left over and the outcome is Incomplete. A string literal takes no chain, but a
// parenthesised expression does.
INSTANTIATE_TEST_SUITE_P(
    Postfix, StandardParse,
    testing::Values(
        ParseCase{"a[1:3]", "Slice(a, 1, 3)", ""}, ParseCase{"a[:3]", "Slice(a, _, 3)", ""},
        ParseCase{"a[1:]", "Slice(a, 1, _)", ""}, ParseCase{"a[:]", "Slice(a, _, _)", ""},
        ParseCase{"a[1", "Error<Unexpected token at (3, 3)>(Member(a, 1))",
                  "Unexpected token at (3, 3)"},
        ParseCase{"a[1:", "Error<Invalid slice syntax at (4, 4)>(Slice(a, 1, _))",
                  "Invalid slice syntax at (4, 4)"},
        ParseCase{"a[", "Error<Expected a property at (2, 2)>(a)", "Expected a property at (2, 2)"},
        ParseCase{"a[:", "Error<Unexpected token at (3, 3)>(a)", "Unexpected token at (3, 3)"},
        ParseCase{"a[1 2]", "Error<Unexpected token: Number at (4, 5); Expected Bracket.>",
                  "Incomplete"},
        ParseCase{"a[:1", "Error<Unexpected token: None at (4, 4); Expected Bracket.>",
                  "Unexpected token: None at (4, 4); Expected Bracket."},
        ParseCase{"a.b[0].c", "Member(Member(Member(a, 'b'), 0), 'c')", ""},
        ParseCase{"a.b[0].add(1)[1:2]", "Slice(Member(Member(a, 'b'), 0)->add(1), 1, 2)", ""},
        ParseCase{"a.and", "Member(a, 'and')", ""}, ParseCase{"a.in", "Member(a, 'in')", ""},
        ParseCase{"a.null", "Member(a, 'null')", ""}, ParseCase{"a.not", "Member(a, 'not')", ""},
        ParseCase{"a.$root.#", "Member(Member(a, '$root'), '#')", ""},
        ParseCase{"a.+b", "(Member(a, Error<Invalid property: + at (2, 3)>(a)) + b)",
                  "Invalid property: + at (2, 3)"},
        ParseCase{"a.1", "Member(a, Error<Invalid property: 1 at (2, 3)>(a))", "Incomplete"},
        ParseCase{"a.", "Member(a, Error<Expected a property at (2, 2)>(a))",
                  "Expected a property at (2, 2)"},
        ParseCase{"a.'b'", "Member(a, Error<Invalid property: ' at (2, 3)>(a))", "Incomplete"},
        ParseCase{"(a).b", "Member(Paren(a), 'b')", ""},
        ParseCase{"(1", "Error<Unexpected token: None at (2, 2); Expected Bracket.>",
                  "Unexpected token: None at (2, 2); Expected Bracket."},
        ParseCase{"'a'.b", "'a'", "Incomplete"}));

// An interval starts with the same brackets as an array, an object or a parenthesised expression,
// so these cases check that each is still told apart. The two brackets needn't match, and even
// "(1..5(" is accepted and printed as written. For "[1..5 x" the expected error points at the ".."
// at 2 to 4, which is where an array would need a comma after its first element, and not at the
// "x". Intervals can also stand inside arrays and parentheses, and take a postfix chain.
INSTANTIATE_TEST_SUITE_P(
    Intervals, StandardParse,
    testing::Values(
        ParseCase{"[1..5)", "Interval[1, 5)", ""}, ParseCase{"(a..b]", "Interval(a, b]", ""},
        ParseCase{"[1..5]", "Interval[1, 5]", ""}, ParseCase{"{1..2)", "Interval{1, 2)", ""},
        ParseCase{"(1..5(", "Interval(1, 5(", ""},
        ParseCase{"[1..5).x", "Member(Interval[1, 5), 'x')", ""},
        ParseCase{"[1, 2] + [3..4]", "([1, 2] + Interval[3, 4])", ""},
        ParseCase{"(a + b) in [1..2]", "(Paren((a + b)) in Interval[1, 2])", ""},
        ParseCase{"[1..5", "Error<Expected a literal at (5, 5)>", "Expected a literal at (5, 5)"},
        ParseCase{"(1..5", "Error<Unexpected token: None at (5, 5); Expected Bracket.>",
                  "Unexpected token: None at (5, 5); Expected Bracket."},
        ParseCase{"[1..5 x", "Error<Unexpected token: Operator at (2, 4); Expected Operator.>",
                  "Incomplete"},
        ParseCase{"[[1..2), [3..4]]", "[Interval[1, 2), Interval[3, 4]]", ""},
        ParseCase{"([1..2))", "Paren(Interval[1, 2))", ""},
        ParseCase{"[1..)", "Error<Unexpected token: Operator at (2, 4); Expected Operator.>",
                  "Incomplete"}));

// Checks names alone, as functions and as methods. "#" prints as Pointer inside a closure and as a
// plain name outside it; "count(xs, #) + #" has both, which shows that the closure depth goes back
// down after the call. Function names are case-sensitive, so "Len" is unknown. An unknown function
// or method leaves its "(" unread, hence Incomplete. "len(" and "map(xs)" each hold two error
// nodes, and in both the expected outcome is the text of the later one.
INSTANTIATE_TEST_SUITE_P(
    Names, StandardParse,
    testing::Values(
        ParseCase{"x", "x", ""}, ParseCase{"$", "$", ""},
        ParseCase{"$root.a", "Member($root, 'a')", ""}, ParseCase{"$root", "$root", ""},
        ParseCase{"#", "#", ""}, ParseCase{"#.a", "Member(#, 'a')", ""},
        ParseCase{"len(x)", "len(x)", ""}, ParseCase{"len()", "len()", ""},
        ParseCase{"len(x,)", "len(x)", ""}, ParseCase{"contains(a, b)", "contains(a, b)", ""},
        ParseCase{"len(x).y", "Member(len(x), 'y')", ""},
        ParseCase{"len(x)[0]", "Member(len(x), 0)", ""},
        ParseCase{"len(x", "len(x, Error<Unexpected token: None at (5, 5); Expected Bracket.>)",
                  "Unexpected token: None at (5, 5); Expected Bracket."},
        ParseCase{"len(", "len(Error<Unexpected end of unary expression at (4, 4)>, "
                          "Error<Unexpected token: None at (4, 4); Expected Bracket.>)",
                  "Unexpected token: None at (4, 4); Expected Bracket."},
        ParseCase{"len(1 2)", "len(1, Error<Unexpected token: Number at (6, 7); Expected Bracket.>)",
                  "Incomplete"},
        ParseCase{"date(x) + dayOfYear(x)", "(date(x) + dayOfYear(x))", ""},
        ParseCase{"Len(x)", "Error<Unknown function `Len` at (0, 3)>", "Incomplete"},
        ParseCase{"foo(1)", "Error<Unknown function `foo` at (0, 3)>", "Incomplete"},
        ParseCase{"$(1)", "Error<Unknown function `$` at (0, 1)>", "Incomplete"},
        ParseCase{"map(xs, # * 2)", "map(xs, Closure((Pointer * 2)))", ""},
        ParseCase{"map(xs, #)", "map(xs, Closure(Pointer))", ""},
        ParseCase{"map(xs)",
                  "map(xs, Error<Unexpected token: Bracket at (6, 7); Expected Operator.>, "
                  "Closure(Error<Invalid syntax at (6, 6)>))",
                  "Invalid syntax at (6, 6)"},
        ParseCase{"map(xs, # * 2", "map(xs, Closure((Pointer * 2)), "
                                   "Error<Unexpected token: None at (13, 13); Expected Bracket.>)",
                  "Unexpected token: None at (13, 13); Expected Bracket."},
        ParseCase{"filter(xs, # > 1 and # < 5)",
                  "filter(xs, Closure(((Pointer > 1) and (Pointer < 5))))", ""},
        ParseCase{"all(xs, #.a == 1)", "all(xs, Closure((Member(Pointer, 'a') == 1)))", ""},
        ParseCase{"map(xs, map(#, # + 1))", "map(xs, Closure(map(Pointer, Closure((Pointer + 1)))))",
                  ""},
        ParseCase{"count(xs, #) + #", "(count(xs, Closure(Pointer)) + #)", ""},
        ParseCase{"d(x).add(1, 'day')", "d(x)->add(1, 'day')", ""},
        ParseCase{"d(x).startOf('day').add(1, 'day')", "d(x)->startOf('day')->add(1, 'day')", ""},
        ParseCase{"d(x).year()", "d(x)->year()", ""},
        ParseCase{"d(x).nope()", "Error<Unknown method `nope` at (5, 9)>", "Incomplete"},
        ParseCase{"a.and()", "Error<Unknown method `and` at (2, 5)>", "Incomplete"},
        ParseCase{"d(x).add(1", "d(x)->add(1, Error<Unexpected token: None at (10, 10); "
                                "Expected Bracket.>)",
                  "Unexpected token: None at (10, 10); Expected Bracket."}));

// Checks assignment runs and the optional output expression after the last ";". Dotted targets are
// joined to one key, so "a.b.c" is a single string. "a[0] = 1" and "a = 1; b[0] =" fail for the
// same reason but differ in outcome: the first target is refused before its "=" is consumed, a
// later one after it, so only the first leaves tokens over. "d.add(1) = 2" gets past the
// assignable check and fails when its key is built, so its value is still in the tree. A number
// can't begin an assignment, so "1 = 2" stops after the "1".
INSTANTIATE_TEST_SUITE_P(
    Assignments, StandardParse,
    testing::Values(
        ParseCase{"a = 1; b = a + 1; a + b", "Assign('a' = 1; 'b' = (a + 1); (a + b))", ""},
        ParseCase{"a = 1;", "Assign('a' = 1)", ""}, ParseCase{"a = 1", "Assign('a' = 1)", ""},
        ParseCase{"a.b.c = 1; a.b", "Assign('a.b.c' = 1; Member(a, 'b'))", ""},
        ParseCase{"$root.x = 1; $root.y = 2", "Assign('$root.x' = 1; '$root.y' = 2)", ""},
        ParseCase{"a = 1; 1 + 2", "Assign('a' = 1; (1 + 2))", ""},
        ParseCase{"a = 1; b.c", "Assign('a' = 1; Member(b, 'c'))", ""},
        ParseCase{"a = 1; b[0]", "Assign('a' = 1; Member(b, 0))", ""},
        ParseCase{"a[0] = 1", "Error<Only property access is allowed during assignment at (0, 0)>"
                              "(Member(a, 0))",
                  "Incomplete"},
        ParseCase{"a = 1; b[0] =",
                  "Error<Only property access is allowed during assignment at (0, 0)>(Member(b, 0))",
                  "Only property access is allowed during assignment at (0, 0)"},
        ParseCase{"a = 1 b", "Error<Unexpected token: Literal at (6, 7); Expected Operator.>",
                  "Incomplete"},
        ParseCase{"d.add(1) = 2", "Assign(Error<Failed to resolve at (0, 0)>(d->add(1)) = 2)",
                  "Failed to resolve at (0, 0)"},
        ParseCase{"a.b = 1; c.d.e = a.b; c", "Assign('a.b' = 1; 'c.d.e' = Member(a, 'b'); c)",
                  ""},
        ParseCase{"a =", "Assign('a' = Error<Unexpected end of unary expression at (3, 3)>)",
                  "Unexpected end of unary expression at (3, 3)"},
        ParseCase{"1 = 2", "1", "Incomplete"}));

// Used where the flavour varies and where the error object matters, not the tree.
struct OutcomeCase {
  std::string_view source;
  ParseFlavour flavour;
  std::string_view text;   // "" for a tree
  std::string_view debug;  // the debug text of the error
};

// The parse step reports leftover tokens before error nodes.
TEST(ParseTokens, Outcomes) {
  // "foo(1)" has both an error node and unread tokens, and Incomplete is what comes out. The empty
  // source shows that the flavours fail differently: Unary expects a literal, while the Standard
  // table above has the end of a unary expression.
  const OutcomeCase cases[] = {
      {"1 + 2", ParseFlavour::Standard, "", ""},
      {"> 1, < 5", ParseFlavour::Unary, "", ""},
      {"1 2", ParseFlavour::Standard, "Incomplete parser output", "Incomplete"},
      {"1 2", ParseFlavour::Unary, "Incomplete parser output", "Incomplete"},
      {"foo(1)", ParseFlavour::Standard, "Incomplete parser output", "Incomplete"},
      {"a.", ParseFlavour::Standard, "Expected a property at (2, 2)",
       "NodeError(\"Expected a property at (2, 2)\")"},
      {"", ParseFlavour::Unary, "Expected a literal at (0, 0)",
       "NodeError(\"Expected a literal at (0, 0)\")"},
  };
  Arena arena;
  for (const OutcomeCase& c : cases) {
    std::vector<Token> tokens;
    // A lexer failure ends the test here, since the parser would otherwise run on tokens that
    // don't stand for the source.
    ASSERT_TRUE(lex_source(c.source, tokens).has_value());
    // Nodes of the previous case are given up here; its result went out of scope at the end of the
    // last round, so nothing still refers to them.
    arena.reset();
    const auto parsed = parse_tokens(tokens, arena, c.flavour);
    if (c.text.empty()) {
      EXPECT_TRUE(parsed.has_value()) << c.source;
    } else {
      // ASSERT is needed because error() may only be read when there is no value.
      ASSERT_FALSE(parsed.has_value()) << c.source;
      EXPECT_EQ(parser_error_text(parsed.error()), c.text);
      EXPECT_EQ(parser_error_debug_text(parsed.error()), c.debug);
    }
  }
}

// An environment parses many sources with one arena; after the first few it stops growing.
TEST(ParseTokens, ArenaIsReusedAcrossParses) {
  // Both live outside the loop, since what is tested is that their storage is used again.
  Arena arena;
  std::vector<Token> tokens;
  for (int round = 0; round < 1000; ++round) {
    tokens.clear();
    // Without this reset the nodes of all the rounds would pile up in the arena.
    arena.reset();
    // The source mixes members, a call, an array with an index, a conditional and a template, so
    // that many kinds of node and list allocate from the arena in each round.
    ASSERT_TRUE(lex_source("a.b + len(xs) * [1, 2, 3][0] > 5 and c ? 'x' : `y${z}`", tokens));
    ASSERT_TRUE(parse_tokens(tokens, arena, ParseFlavour::Standard).has_value());
    // Checked in every round, the first included, so one chunk must be enough from the start and
    // must never be joined by a second.
    EXPECT_EQ(arena.chunk_count(), 1u);
  }
}

}  // namespace
}  // namespace qel::expression
