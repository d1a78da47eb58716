/*
 * Checks fuzzyMatch at three levels: the scores a caller sees, the conversion of a double to a
 * Number, and the edit distance underneath. The distance is compared with a plain full-table
 * version, first on known pairs and then on random short texts, because the production version
 * keeps only a few rows and its shortcuts need an independent check. A last case runs two long
 * texts through the whole path.
 */
#include "core/expression/functions/builtins/fuzzy_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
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

// "ca" against "abc" takes 2 edits, a swap and an insertion, over 3 characters, hence 1 − 2/3.
// "héllo" scores 1 − 1/5 = 0.8 because lengths and edits count characters; counting UTF-8 bytes
// would give 2 edits over 6.
TEST(FuzzyMatch, Similarity) {
  const CallCase cases[] = {
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["abc", "abd"])j", "0.666666666666667"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["ab", "ba"])j", "0.5"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["ca", "abc"])j", "0.3333333333333334"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["", ""])j", "1"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["abc", ""])j", "0"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["", "abc"])j", "0"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["abc", "abc"])j", "1"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["héllo", "hello"])j", "0.8"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["abcdefg", "abcxyzg"])j", "0.571428571428571"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["Abc", "abc"])j", "0.666666666666667"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j([["abc", "xyz"], "abc"])j", "[1,0]"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j([[], "abc"])j", "[]"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j([["a", 1], "a"])j", "error: Expected string array"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j([1, "a"])j",
       "error: Fuzzy match not available for type"},
      {"fuzzyMatch", builtins::fuzzy_match, "[1, 2]", "error: Argument on 1 is not a string"},
      {"fuzzyMatch", builtins::fuzzy_match, R"j(["a"])j",
       "error: Argument on 1 position is not a valid string"},
      {"fuzzyMatch", builtins::fuzzy_match, "[]", "error: Argument on 0 position out of bounds"},
  };
  run_cases(cases);
}

TEST(FuzzyMatch, DoubleToNumber) {
  struct Case {
    double value;
    const char* expected;
  };
  // Digits are dropped until they read as an integer below 2^52, about 4.5 × 10^15. So
  // 6666666666666667 loses a digit and leaves 15 sixes-and-seven digits, while 3333333333333334 is
  // small enough to keep all 16. The last row shows the cut at 28 fraction digits.
  const Case cases[] = {
      {1.0 - 1.0 / 3.0, "0.666666666666667"},
      {1.0 - 2.0 / 3.0, "0.3333333333333334"},
      {1.0 - 3.0 / 7.0, "0.571428571428571"},
      {1.0 - 1.0 / 5.0, "0.8"},
      {1.0, "1"},
      {0.0, "0"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {1.0 - 1.0 / 9.0, "0.888888888888889"},
      {0x1p-53, "0.0000000000000001110223024625"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.expected);
    const std::optional<types::Decimal> number = similarity_number(row.value);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(number->display_text(), row.expected);
  }
}

// The full table of the textbook algorithm, as the reference for the linear-memory one.
std::size_t reference_distance(std::u32string_view a, std::u32string_view b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // No distance exceeds the longer length, so n + m in the border can never win the minimum.
  const std::size_t infinity = n + m;
  // Indices are shifted by one: d[i + 1][j + 1] holds the distance between the first i and first j
  // characters, and row 0 and column 0 are the border.
  std::vector<std::vector<std::size_t>> d(n + 2, std::vector<std::size_t>(m + 2, 0));
  std::map<char32_t, std::size_t> last_row;
  d[0][0] = infinity;
  for (std::size_t i = 0; i <= n; ++i) {
    d[i + 1][0] = infinity;
    d[i + 1][1] = i;
  }
  for (std::size_t j = 0; j <= m; ++j) {
    d[0][j + 1] = infinity;
    d[1][j + 1] = j;
  }
  for (std::size_t i = 1; i <= n; ++i) {
    std::size_t last_column = 0;
    for (std::size_t j = 1; j <= m; ++j) {
      // The last earlier row whose character equals b[j - 1]; 0 means none and leads to the
      // border, which rules the swap out.
      const std::size_t k = last_row.contains(b[j - 1]) ? last_row[b[j - 1]] : 0;
      // Read before a match in this column updates last_column, so the swap reaches back to an
      // earlier column.
      const std::size_t l = last_column;
      std::size_t cost = 1;
      if (a[i - 1] == b[j - 1]) {
        cost = 0;
        last_column = j;
      }
      // The last candidate is a swap plus the edits between its characters. For "ca" and "abc" at
      // i = 2, j = 3, k and l are both 1, giving 0 + 0 + 1 + 1 = 2.
      d[i + 1][j + 1] = std::min({d[i][j] + cost, d[i + 1][j] + 1, d[i][j + 1] + 1,
                                  d[k][l] + (i - k - 1) + 1 + (j - l - 1)});
    }
    // Recorded only after the row is done, so that k stays below i and i - k - 1 cannot wrap
    // around.
    last_row[a[i - 1]] = i;
  }
  return d[n + 1][m + 1];
}

TEST(FuzzyMatch, DistanceAgreesWithTheFullTable) {
  struct Case {
    std::u32string_view a;
    std::u32string_view b;
    std::size_t distance;
  };
  const Case known[] = {
      {U"ca", U"abc", 2},       {U"ab", U"ba", 1},          {U"abc", U"abd", 1},
      {U"", U"abc", 3},         {U"abc", U"", 3},           {U"abcdef", U"badcfe", 3},
      {U"a cat", U"an act", 2}, {U"kitten", U"sitting", 3},
  };
  // Both versions must match the known distance, so a mistake common to the two would still show
  // here.
  for (const Case& row : known) {
    EXPECT_EQ(damerau_levenshtein_distance(row.a, row.b), row.distance);
    EXPECT_EQ(reference_distance(row.a, row.b), row.distance);
  }
  // Small alphabets make many transpositions and repeated characters.
  std::mt19937 generator(12345);
  for (int round = 0; round < 3000; ++round) {
    std::uniform_int_distribution<int> length(0, 9);
    // Bounds are inclusive: even rounds draw from three letters, odd rounds from five.
    std::uniform_int_distribution<int> letter(0, round % 2 == 0 ? 2 : 4);
    std::u32string a(static_cast<std::size_t>(length(generator)), U'a');
    std::u32string b(static_cast<std::size_t>(length(generator)), U'a');
    for (char32_t& c : a) c = U'a' + static_cast<char32_t>(letter(generator));
    for (char32_t& c : b) c = U'a' + static_cast<char32_t>(letter(generator));
    ASSERT_EQ(damerau_levenshtein_distance(a, b), reference_distance(a, b))
        << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
  }
}

TEST(FuzzyMatch, LongTextsFinish) {
  std::string a;
  std::string b;
  // Stepping by 7 through 26 letters visits all of them in another order, so the texts differ but
  // share their alphabet.
  for (int i = 0; i < 10'000; ++i) {
    a += static_cast<char>('a' + i % 26);
    b += static_cast<char>('a' + (i * 7) % 26);
  }
  const std::string outcome = call(builtins::fuzzy_match, {text(a), text(b)});
  // Only a score below 1 is required here; the point is that 10,000 × 10,000 cells complete.
  EXPECT_TRUE(outcome.starts_with("0.")) << outcome;
}

}  // namespace
}  // namespace qel::expression
