/*
 * Checks matches and extract from the pattern text to the finished result: where a search may
 * match, the Unicode classes and flags of the dialect, which groups come back, and the limits on
 * nesting and program size. A pattern is first translated and then compiled by RE2, and a refusal
 * at either step gives the same error, so these tests do not tell which step refused. Most cases
 * are JSON in tables; long texts and patterns with odd bytes are passed as Variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/expression/functions/builtins/builtin_test_support.h"
#include "core/expression/functions/builtins/builtins.h"

namespace qel::expression {
namespace {

using testing::call;
using testing::CallCase;
using testing::run_cases;
using testing::text;

// Expected for a pattern that cannot be used; arguments that are not strings have messages of
// their own.
constexpr const char* invalid = "error: Invalid regular expression";

TEST(Matches, SearchesAnywhereUnlessAnchored) {
  // The JSON reader takes one level of backslashes, so "\\A" in a raw string reaches the pattern
  // as \A. A dot stops at a line feed but not at a carriage return, unless the R flag is on. Back
  // references and lookaround are errors, since RE2 has neither.
  const CallCase cases[] = {
      {"matches", builtins::matches, R"j(["abc", "b"])j", "true"},
      {"matches", builtins::matches, R"j(["abc", "^b"])j", "false"},
      {"matches", builtins::matches, R"j(["abc", "^abc$"])j", "true"},
      {"matches", builtins::matches, R"j(["abc", ""])j", "true"},
      {"matches", builtins::matches, R"j(["ABC", "(?i)abc"])j", "true"},
      {"matches", builtins::matches, R"j(["ABC", "abc"])j", "false"},
      {"matches", builtins::matches, R"j(["a\nb", "^b"])j", "false"},
      {"matches", builtins::matches, R"j(["a\nb", "(?m)^b$"])j", "true"},
      {"matches", builtins::matches, R"j(["a\nb", "a.b"])j", "false"},
      {"matches", builtins::matches, R"j(["a\nb", "(?s)a.b"])j", "true"},
      {"matches", builtins::matches, R"j(["a\rb", "a.b"])j", "true"},
      {"matches", builtins::matches, R"j(["a\rb", "(?R)a.b"])j", "false"},
      {"matches", builtins::matches, R"j(["a\rb", "(?Rs)a.b"])j", "true"},
      {"matches", builtins::matches, R"j(["ab", "\\Aab\\z"])j", "true"},
      {"matches", builtins::matches, R"j(["a", "("])j", invalid},
      {"matches", builtins::matches, R"j(["aa", "(a)\\1"])j", invalid},
      {"matches", builtins::matches, R"j(["ab", "a(?=b)"])j", invalid},
      {"matches", builtins::matches, R"j(["ab", "(?<=a)b"])j", invalid},
      {"matches", builtins::matches, R"j([1, "a"])j", "error: Argument on 0 is not a string"},
      {"matches", builtins::matches, R"j(["a", 1])j", "error: Argument on 1 is not a string"},
      {"matches", builtins::matches, R"j(["a"])j",
       "error: Argument on 1 position is not a valid string"},
  };
  run_cases(cases);
}

TEST(Matches, UnicodeClassesAndFlags) {
  const CallCase cases[] = {
      {"\\d Arabic-Indic", builtins::matches, "[\"\u0663\", \"^\\\\d$\"]", "true"},
      {"\\d letter", builtins::matches, R"j(["x", "^\\d$"])j", "false"},
      {"\\w accented", builtins::matches, R"j(["é", "^\\w$"])j", "true"},
      {"\\w Greek", builtins::matches, R"j(["λ", "^\\w+$"])j", "true"},
      {"\\w punctuation", builtins::matches, R"j(["-", "\\w"])j", "false"},
      {"\\W", builtins::matches, R"j(["é", "\\W"])j", "false"},
      {"\\s no-break space", builtins::matches, "[\"\u00A0\", \"^\\\\s$\"]", "true"},
      {"\\s ideographic", builtins::matches, "[\"\u3000\", \"\\\\s\"]", "true"},
      {"\\S", builtins::matches, "[\"\u3000\", \"\\\\S\"]", "false"},
      {"class with \\w", builtins::matches, R"j(["é", "^[\\w-]$"])j", "true"},
      {"class with \\W", builtins::matches, R"j(["é", "^[\\W]$"])j", "false"},
      {"negated class with \\W", builtins::matches, R"j(["é", "^[^\\W]$"])j", "true"},
      {"\\pL", builtins::matches, R"j(["ж", "^\\pL$"])j", "true"},
      {"\\p{Greek}", builtins::matches, R"j(["λ", "^\\p{Greek}$"])j", "true"},
      {"\\p{Letter}", builtins::matches, R"j(["λ", "^\\p{Letter}$"])j", "true"},
      {"\\p{sc=Greek}", builtins::matches, R"j(["a", "\\p{sc=Greek}"])j", "false"},
      {"\\P{Greek}", builtins::matches, R"j(["a", "^\\P{Greek}$"])j", "true"},
      {"\\p unknown", builtins::matches, R"j(["a", "\\p{NoSuchThing}"])j", invalid},
      {"posix class", builtins::matches, R"j(["a1", "^[[:alpha:]][[:digit:]]$"])j", "true"},
      {"case folding", builtins::matches, R"j(["ΣΑ", "(?i)^σα$"])j", "true"},
      {"scoped flag", builtins::matches, R"j(["aB", "^(?i:a)b$"])j", "false"},
      {"cleared flag", builtins::matches, R"j(["AB", "(?i)a(?-i)b"])j", "false"},
      {"swap greed", builtins::matches, R"j(["aaa", "(?U)^a+$"])j", "true"},
      {"verbose", builtins::matches, R"j(["ab", "(?x) a  b  # letters"])j", "true"},
      {"verbose escaped space", builtins::matches, R"j(["a b", "(?x)^a\\ b$"])j", "true"},
      {"verbose ends with group", builtins::matches, R"j(["a b", "(?x:a b) c"])j", "false"},
      {"verbose scope", builtins::matches, R"j(["ab c", "(?x:a b) c"])j", "true"},
      {"named group", builtins::matches, R"j(["ab", "(?<first>a)(?P<second>b)"])j", "true"},
      {"literal dot escaped", builtins::matches, R"j(["a.b", "^a\\.b$"])j", "true"},
      {"unicode escape", builtins::matches, R"j(["é", "^\\u00e9$"])j", "true"},
      {"braced unicode escape", builtins::matches, R"j(["é", "^\\u{e9}$"])j", "true"},
      {"hex escape", builtins::matches, R"j(["A", "^\\x41$"])j", "true"},
      {"counted repetition", builtins::matches, R"j(["aaa", "^a{2,3}$"])j", "true"},
      {"counted too few", builtins::matches, R"j(["a", "^a{2,3}$"])j", "false"},
  };
  run_cases(cases);
}

TEST(Extract, GroupsOfTheFirstMatch) {
  // The whole match comes first, then the groups that took part. A skipped group leaves no gap, so
  // "(a)(b)?(c)" on "ac" puts "c" at index 2, whereas a group that matched nothing keeps its place
  // as "". In the same way no match gives an empty list, but an empty match gives a list holding
  // "". Alternatives are tried in order: "b|bc" stops at "b".
  const CallCase cases[] = {
      {"extract", builtins::extract, R"j(["2024-05-06", "(\\d+)-(\\d+)"])j",
       R"j(["2024-05","2024","05"])j"},
      {"extract", builtins::extract, R"j(["b", "(a)|b"])j", R"j(["b"])j"},
      {"extract", builtins::extract, R"j(["ac", "(a)(b)?(c)"])j", R"j(["ac","a","c"])j"},
      {"extract", builtins::extract, R"j(["a", "(a)(x*)"])j", R"j(["a","a",""])j"},
      {"extract", builtins::extract, R"j(["xyz", "a"])j", "[]"},
      {"extract", builtins::extract, R"j(["abc", ""])j", R"j([""])j"},
      {"extract", builtins::extract, R"j(["", "(a*)"])j", R"j(["",""])j"},
      {"extract", builtins::extract, R"j(["abab", "ab"])j", R"j(["ab"])j"},
      {"extract", builtins::extract, R"j(["abcd", "b|bc"])j", R"j(["b"])j"},
      {"extract", builtins::extract, R"j(["aaa", "a+?"])j", R"j(["a"])j"},
      {"extract", builtins::extract, R"j(["k=v", "(?<key>\\w+)=(?P<value>\\w+)"])j",
       R"j(["k=v","k","v"])j"},
      {"extract", builtins::extract, R"j(["a", "["])j", invalid},
      {"extract", builtins::extract, R"j([null, "a"])j", "error: Argument on 0 is not a string"},
  };
  run_cases(cases);
}

// Backtracking engines take exponential time on these; the search here stays linear.
TEST(Matches, PathologicalPatternsFinish) {
  // The text has no "b", so the first pattern has to fail from every starting position, and
  // "(a|aa)+" can split the text in a vast number of ways.
  const std::string many_a(100'000, 'a');
  EXPECT_EQ(call(builtins::matches, {text(many_a), text("(a*)*b")}), "false");
  EXPECT_EQ(call(builtins::matches, {text(many_a), text("^(a|aa)+$")}), "true");
  EXPECT_EQ(call(builtins::matches, {text(many_a), text("(a+)+$")}), "true");
  const std::vector<types::Variable> arguments{text(many_a + "b"), text("(a*)*b")};
  // Called directly so that the sizes can be checked without rendering a text of 100,001
  // characters. Two elements are expected: the whole match and the one group, which took part.
  const FunctionResult parts = builtins::extract(arguments);
  ASSERT_TRUE(parts.has_value());
  const auto elements = (*parts->as_array())->read();
  ASSERT_EQ(elements->size(), 2u);
  EXPECT_EQ(elements->front().string_view()->size(), many_a.size() + 1);
}

TEST(Matches, AnyPatternTextIsAResultOrAnError) {
  // Unfinished groups, classes, escapes and counts, code points that are out of range or
  // surrogates, and a byte that is not UTF-8. An open brace with no complete count is an error
  // too, not a literal. The pattern with a zero byte needs its length spelled out, or the string
  // would end at "a".
  const std::vector<std::string> patterns{
      "\\",         "(?",   "(?P",       "(?P<",   "(?P<>a)",     "[",
      "[^",         "[]",   "[a-",       "\\x{",   "\\u{110000}", "\\x{D800}",
      "a{",         "a{1",  "a{1,",      "a{2,1}", "{",           "*",
      "(?i",        "(?-)", "(?)",       "\xFF",   "\\p{",        std::string("a\0b", 3),
      "((((((((((", "))",   "[[:alpha:", "\\Q",    "(?#c)",
  };
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    // The pattern with the zero byte is the one usable entry: it compiles, but "abc" has no zero
    // byte between "a" and "b", so the answer is false and not an error.
    EXPECT_EQ(call(builtins::matches, {text("abc"), text(pattern)}),
              pattern == std::string("a\0b", 3) ? "false" : invalid);
  }
}

TEST(Matches, NestingLimit) {
  // Wraps "a" in depth pairs of parentheses: a depth of 2 gives "((a))".
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '(') + "a" + std::string(depth, ')');
  };
  // 250 levels is the deepest nesting accepted. The depth of 100,000 checks that the refusal also
  // holds far beyond the limit, where a reader that recursed once per group could run out of
  // stack.
  EXPECT_EQ(call(builtins::matches, {text("a"), text(nested(250))}), "true");
  EXPECT_EQ(call(builtins::matches, {text("a"), text(nested(251))}), invalid);
  EXPECT_EQ(call(builtins::matches, {text("a"), text(nested(100'000))}), invalid);
}

TEST(Matches, ProgramSizeLimit) {
  // \w is a class of hundreds of ranges: a hundred copies fit the budget, a thousand do not.
  EXPECT_EQ(call(builtins::matches, {text("a"), text("\\w{100}")}), "false");
  // The false above already shows that a hundred copies compile, since a single "a" is merely too
  // short; this case shows that the compiled program also matches.
  EXPECT_EQ(call(builtins::matches, {text(std::string(100, 'a')), text("^\\w{100}$")}), "true");
  // RE2 allows a repeat count of up to 1000, so it is the memory the program needs, not the count,
  // that makes this an error.
  EXPECT_EQ(call(builtins::matches, {text("a"), text("\\w{1000}")}), invalid);
}

}  // namespace
}  // namespace qel::expression
