/*
 * Checks the text functions by the printed result or error of each call. In most tables the outer
 * brackets are the argument list, and a text result is printed with its quotes, which keeps an
 * empty text visible and apart from an error. Together the rows fix where bytes count and where
 * characters do: lengths and comparisons use bytes, while case mapping, trimming and splitting by
 * nothing work on characters. Long or shared values that a table row cannot express are built in
 * code.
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

TEST(Len, CountsBytesAndElements) {
  // é takes two bytes in UTF-8, so "héllo" has length 6. A nested array counts as one element,
  // hence 3 for the mixed list. The last row shows that an extra argument is ignored.
  const CallCase cases[] = {
      {"len", builtins::len, R"j(["héllo"])j", "6"},
      {"len", builtins::len, R"j([""])j", "0"},
      {"len", builtins::len, "[[]]", "0"},
      {"len", builtins::len, R"j([[1, "a", [2, 3]]])j", "3"},
      {"len", builtins::len, "[null]", "error: Cannot determine len of type null"},
      {"len", builtins::len, "[true]", "error: Cannot determine len of type bool"},
      {"len", builtins::len, "[1]", "error: Cannot determine len of type number"},
      {"len", builtins::len, R"j([{"a": 1}])j", "error: Cannot determine len of type object"},
      {"len", builtins::len, "[]", "error: Argument on 0 position out of bounds"},
      {"len", builtins::len, R"j(["ab", 1])j", "2"},
  };
  run_cases(cases);
}

TEST(Contains, SubstringsAndArrayMembers) {
  // Numbers match by value, so 1.0 is found as 1 and -0.00 as 0, while "1" is not found among
  // numbers. "aab" in "aaab" needs the search to keep part of a failed match. An empty array
  // answers false even for null, since it has no element to compare.
  const CallCase cases[] = {
      {"contains", builtins::contains, R"j(["abc", ""])j", "true"},
      {"contains", builtins::contains, R"j(["abc", "bc"])j", "true"},
      {"contains", builtins::contains, R"j(["Hello", "hello"])j", "false"},
      {"contains", builtins::contains, R"j(["aaab", "aab"])j", "true"},
      {"contains", builtins::contains, R"j(["ab", "abc"])j", "false"},
      {"contains", builtins::contains, R"j(["", ""])j", "true"},
      {"contains", builtins::contains, R"j(["abc", 1])j",
       "error: Cannot determine contains for type string and number"},
      {"contains", builtins::contains, R"j([[1, "a", null], 1.0])j", "true"},
      {"contains", builtins::contains, R"j([[1, "a", null], null])j", "true"},
      {"contains", builtins::contains, R"j([[1, "a", null], "a"])j", "true"},
      {"contains", builtins::contains, R"j([[1], "1"])j", "false"},
      {"contains", builtins::contains, "[[true], true]", "true"},
      {"contains", builtins::contains, "[[true], false]", "false"},
      {"contains", builtins::contains, "[[[1]], [1]]", "false"},
      {"contains", builtins::contains, R"j([[{"a": 1}], {"a": 1}])j", "false"},
      {"contains", builtins::contains, "[[], null]", "false"},
      {"contains", builtins::contains, "[[0], -0.00]", "true"},
      {"contains", builtins::contains, "[5, 5]",
       "error: Cannot determine contains for type number and number"},
      {"contains", builtins::contains, R"j([null, "a"])j",
       "error: Cannot determine contains for type null and string"},
      {"contains", builtins::contains, R"j(["abc"])j",
       "error: Argument on 1 position out of bounds"},
      {"contains", builtins::contains, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

TEST(Contains, DynamicValuesNeverMatchThemselves) {
  const types::Variable list = testing::value_of("[[1]]");
  // Taken out of the list itself, so even an element handed back to its own list does not count as
  // a member.
  const types::Variable inner = (*list.as_array())->read()->front();
  EXPECT_EQ(call(builtins::contains, {list, inner}), "false");
}

// A needle that almost occurs everywhere is the classic quadratic case of naive searching.
TEST(Contains, NearMissNeedlesInLongTexts) {
  // The needle fails at its last byte at each possible start. Comparing afresh from every start
  // would take about 150,000 times 50,000 steps, some 7.5 billion, so a return to naive searching
  // shows up as a very slow test.
  const std::string haystack(200'000, 'a');
  const std::string needle = std::string(50'000, 'a') + "b";
  EXPECT_EQ(call(builtins::contains, {text(haystack), text(needle)}), "false");
  // With one b at the end the single match starts at 150,000, the last place where the needle
  // fits. It is found only if the long partial match is carried along correctly.
  EXPECT_EQ(call(builtins::contains, {text(haystack + "b"), text(needle)}), "true");
}

TEST(CaseMapping, FullUnicodeMappings) {
  // Mappings can change the length: ß becomes SS, and İ becomes i followed by the combining dot
  // U+0307, written here as its two bytes. A sigma ending a word becomes ς, but one standing alone
  // after a space stays σ. The i of istanbul maps to a plain I, so no Turkish rule applies.
  const CallCase cases[] = {
      {"upper", builtins::upper, R"j(["straße"])j", R"j("STRASSE")j"},
      {"upper", builtins::upper, R"j(["abc 1 é"])j", R"j("ABC 1 É")j"},
      {"upper", builtins::upper, R"j(["istanbul"])j", R"j("ISTANBUL")j"},
      {"upper", builtins::upper, R"j([""])j", R"j("")j"},
      {"upper", builtins::upper, "[1]", "error: Argument on 0 is not a string"},
      {"upper", builtins::upper, "[]", "error: Argument on 0 position is not a valid string"},
      {"lower", builtins::lower, R"j(["ΟΔΟΣ"])j", R"j("οδος")j"},
      {"lower", builtins::lower, R"j(["ΣΑ Σ"])j", R"j("σα σ")j"},
      {"lower", builtins::lower, R"j(["ABC É"])j", R"j("abc é")j"},
      {"lower", builtins::lower, R"j(["İ"])j", "\"i\xCC\x87\""},
      {"lower", builtins::lower, "[null]", "error: Argument on 0 is not a string"},
  };
  run_cases(cases);
}

TEST(Trim, UnicodeWhiteSpaceAtBothEnds) {
  const CallCase cases[] = {
      {"trim", builtins::trim, "[\"\u00A0 x \u3000\"]", R"j("x")j"},
      {"trim", builtins::trim, R"j(["  a b  "])j", R"j("a b")j"},
      {"trim", builtins::trim, "[\"\\t\\n\\r\\u000B\\f x\\u0085\"]", R"j("x")j"},
      {"trim", builtins::trim, "[\"\u2000\u200A\u2028\u2029\u202F\u205F\u1680y\"]", R"j("y")j"},
      // U+200B (zero width space) is not White_Space.
      {"trim", builtins::trim, "[\"\u200Bz\u200B\"]", "\"\u200Bz\u200B\""},
      {"trim", builtins::trim, R"j(["   "])j", R"j("")j"},
      {"trim", builtins::trim, R"j([""])j", R"j("")j"},
      {"trim", builtins::trim, "[[]]", "error: Argument on 0 is not a string"},
  };
  run_cases(cases);
}

TEST(StartsAndEndsWith, ComparesBytes) {
  // An empty prefix or suffix always fits, and one longer than the text does not. With two numbers
  // the error names argument 0, the first to be checked. A missing argument and one of the wrong
  // kind have separate messages.
  const CallCase cases[] = {
      {"startsWith", builtins::starts_with, R"j(["abc", ""])j", "true"},
      {"startsWith", builtins::starts_with, R"j(["abc", "ab"])j", "true"},
      {"startsWith", builtins::starts_with, R"j(["abc", "bc"])j", "false"},
      {"startsWith", builtins::starts_with, R"j(["ab", "abc"])j", "false"},
      {"startsWith", builtins::starts_with, R"j(["Abc", "a"])j", "false"},
      {"startsWith", builtins::starts_with, R"j(["abc", 1])j",
       "error: Argument on 1 is not a string"},
      {"startsWith", builtins::starts_with, R"j([1, 1])j", "error: Argument on 0 is not a string"},
      {"startsWith", builtins::starts_with, R"j(["abc"])j",
       "error: Argument on 1 position is not a valid string"},
      {"endsWith", builtins::ends_with, R"j(["abc", ""])j", "true"},
      {"endsWith", builtins::ends_with, R"j(["abc", "bc"])j", "true"},
      {"endsWith", builtins::ends_with, R"j(["abc", "ab"])j", "false"},
      {"endsWith", builtins::ends_with, R"j(["bc", "abc"])j", "false"},
      {"endsWith", builtins::ends_with, R"j(["héllo", "llo"])j", "true"},
  };
  run_cases(cases);
}

TEST(Split, PartsBetweenSeparators) {
  // Empty parts are kept, at the ends as well as between two separators. An empty text gives one
  // part with a real separator but two with an empty one, which always adds an empty part at each
  // end. "aaa" by "aa" shows that hits do not overlap, and the é row that a character is not cut
  // into its bytes.
  const CallCase cases[] = {
      {"split", builtins::split, R"j(["a,b,", ","])j", R"j(["a","b",""])j"},
      {"split", builtins::split, R"j([",", ","])j", R"j(["",""])j"},
      {"split", builtins::split, R"j(["", ","])j", R"j([""])j"},
      {"split", builtins::split, R"j(["abc", ","])j", R"j(["abc"])j"},
      {"split", builtins::split, R"j(["a,,b", ","])j", R"j(["a","","b"])j"},
      {"split", builtins::split, R"j(["aaa", "aa"])j", R"j(["","a"])j"},
      {"split", builtins::split, R"j(["a--b--c", "--"])j", R"j(["a","b","c"])j"},
      {"split", builtins::split, R"j(["abc", ""])j", R"j(["","a","b","c",""])j"},
      {"split", builtins::split, R"j(["", ""])j", R"j(["",""])j"},
      {"split", builtins::split, R"j(["héllo", ""])j", R"j(["","h","é","l","l","o",""])j"},
      {"split", builtins::split, R"j(["a", 1])j", "error: Argument on 1 is not a string"},
      {"split", builtins::split, R"j([null, ","])j", "error: Argument on 0 is not a string"},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace qel::expression
