/*
 * Pins down how translate_regex spells a pattern for RE2 and which patterns it turns down. Both
 * tables go through one helper that folds a refusal into a plain word, so every row is a
 * comparison of strings. The first table fixes the exact output, the second that there is none,
 * and the last test mostly looks for single ranges inside longer class output. No pattern is
 * compiled or matched here: a passing row says how the translation is written, not what RE2 does
 * with it.
 */
#include "core/expression/functions/builtins/regex_translation.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

// Turns the empty optional into "refused", so a single EXPECT_EQ tells a refusal from a
// translation. New rows must not use a pattern that translates to that very word.
std::string translated(std::string_view pattern) {
  const std::optional<std::string> result = translate_regex(pattern);
  return result ? *result : "refused";
}

// The rewriting itself, for the constructs where the dialect and RE2 differ in spelling only.
TEST(RegexTranslation, RewritesSpellings) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // The x flag is used up by the translation: white space and comments go, and the flag is dropped
  // while others stay, so (?xi)a gives (?i)a. Under R the dot must exclude both \x{a} and \x{d},
  // unless s lets it match everything. Class members come out as hex escapes, which keeps ] and -
  // from being read as syntax: [a-] gives [\x{61}\x{2d}].
  const Case cases[] = {
      {"abc", "abc"},
      {"", ""},
      {"a.b", "a.b"},
      {"(?<name>a)", "(?P<name>a)"},
      {"(?P<name>a)", "(?P<name>a)"},
      {"(?:a|b)*?", "(?:a|b)*?"},
      {"a{2}b{1,}c{0,3}", "a{2}b{1,}c{0,3}"},
      {"(?x) a b # comment\n c", "abc"},
      {"(?x)a{ 2 , 3 }", "a{2,3}"},
      {"(?x)a * ?", "a*?"},
      {"(?xi)a", "(?i)a"},
      {"(?i-x)a", "(?i)a"},
      {"(?x-i)a", "(?-i)a"},
      {"(?x:a b)", "(?:ab)"},
      {"(?R)a.b", "a[^\\x{a}\\x{d}]b"},
      {"(?Rs)a.b", "(?s)a.b"},
      {"\\u{41}\\U00000042\\x43", "ABC"},
      {"\\.\\*\\#", "\\x{2e}\\x{2a}\\x{23}"},
      {"é", "é"},
      {"[a-z]", "[\\x{61}-\\x{7a}]"},
      {"[^]a]", "[^\\x{5d}\\x{61}]"},
      {"[a-]", "[\\x{61}\\x{2d}]"},
      {"[[:alpha:]x]", "[[:alpha:]\\x{78}]"},
      {"^a$", "^a$"},
      {"(?m)^a$", "(?m)^a$"},
      {"\\Aa\\z", "\\Aa\\z"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(translated(row.pattern), row.expected);
  }
}

// What the dialect rejects, and what RE2 cannot express, is refused rather than matched some
// other way.
TEST(RegexTranslation, Refuses) {
  struct Case {
    const char* pattern;
    const char* why;
  };
  // RE2 itself would take several of these with another meaning: a{ as literal text, \b as an
  // ASCII word boundary, \C as a single byte. Passing them through would change what matches
  // without an error. The second field is not compared, it is printed when a row fails.
  const Case cases[] = {
      {"(a)\\1", "a back-reference"},
      {"a(?=b)", "look-ahead"},
      {"a(?!b)", "negative look-ahead"},
      {"(?<=a)b", "look-behind"},
      {"(?<!a)b", "negative look-behind"},
      {"(?P=n)", "a named back-reference"},
      {"\\bword\\b", "a Unicode word boundary"},
      {"\\B", "a Unicode non-boundary"},
      {"\\<", "a start of word"},
      {"(?m)(?R)^a", "a CRLF line start"},
      {"(?mR)a$", "a CRLF line end"},
      {"[a[b]]", "a nested class"},
      {"[a&&b]", "class intersection"},
      {"[a--b]", "class difference"},
      {"[a~~b]", "class symmetric difference"},
      {"[\\d-z]", "a class as a range bound"},
      {"[z-a]", "an empty range"},
      {"(?<a.b>x)", "a name RE2 does not accept"},
      {"(?<1a>x)", "a name starting with a digit"},
      {"a{", "a brace that is no repetition"},
      {"a{x}", "a brace that is no repetition"},
      {"{2}", "repetition of nothing"},
      {"*a", "repetition of nothing"},
      {"(?i)*", "repetition of a flag group"},
      {"a|*", "repetition of nothing"},
      {"(?ii)a", "a repeated flag"},
      {"(?i-i)a", "a flag set and cleared"},
      {"(?)", "no flags"},
      {"(?-)", "no flags to clear"},
      {"(?i-)", "no flags to clear"},
      {"(?z)", "an unknown flag"},
      {"\\e", "an escape the dialect lacks"},
      {"\\Z", "an escape the dialect lacks"},
      {"\\C", "an escape the dialect lacks"},
      {"\\Q.\\E", "an escape the dialect lacks"},
      {"\\0", "an octal escape"},
      {"\\x{110000}", "beyond Unicode"},
      {"\\u{D800}", "a surrogate"},
      {"\\xZZ", "no hex digits"},
      {"[\\b]", "an assertion in a class"},
      {"[\\A]", "an assertion in a class"},
      {"\\p{Bogus}", "an unknown property"},
      {"\\p{L}}\\", "a trailing backslash"},
      {"(a", "an unclosed group"},
      {"a)", "an unopened group"},
      {"[a", "an unclosed class"},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(translated(row.pattern), "refused") << row.pattern << ": " << row.why;
  }
}

TEST(RegexTranslation, UnicodeClassesBecomeRanges) {
  // \d holds the Arabic-Indic digits, which RE2's own \d lacks.
  EXPECT_NE(translated("\\d").find("\\x{660}-\\x{669}"), std::string::npos);
  // \s holds U+3000, \S does not.
  EXPECT_NE(translated("\\s").find("\\x{3000}"), std::string::npos);
  // Leaving U+3000 out splits the complement into ranges that end at \x{2fff} and start again at
  // \x{3001}, so the text is absent. A negated list of the \s ranges would contain it and fail
  // here.
  EXPECT_EQ(translated("\\S").find("\\x{3000}"), std::string::npos);
  // An empty set matches nothing, and its complement everything.
  EXPECT_EQ(translated("[\\P{Any}]"), "[^\\x{0}-\\x{10ffff}]");
  EXPECT_EQ(translated("[^\\P{Any}]"), "[\\x{0}-\\x{10ffff}]");
}

}  // namespace
}  // namespace qel::expression
