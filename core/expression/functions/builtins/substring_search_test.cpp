/*
 * Checks substring search against a table of known answers and, on a repetitive text, against
 * std::string::find, with the searcher built from the needle and the text handed to find.
 */
#include "core/expression/functions/builtins/substring_search.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

TEST(SubstringSearch, FindsTheFirstOccurrenceFromAPosition) {
  struct Case {
    const char* text;
    const char* needle;
    std::size_t from;
    std::size_t expected;
  };
  constexpr std::size_t none = SubstringSearch::npos;
  // An empty needle matches at each position up to and including the text's size, so abc gives 3
  // from 3 and npos from 4.
  const Case cases[] = {
      {"abc", "", 0, 0},        {"abc", "", 3, 3},          {"abc", "", 4, none},
      {"abc", "c", 0, 2},       {"abc", "d", 0, none},      {"abcabc", "bc", 2, 4},
      {"aaab", "aab", 0, 1},    {"abababc", "ababc", 0, 2}, {"ab", "abc", 0, none},
      {"xabcabd", "abd", 0, 4}, {"aaaa", "aa", 1, 1},       {"", "a", 0, none},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(SubstringSearch(row.needle).find(row.text, row.from), row.expected)
        << row.text << " / " << row.needle << " from " << row.from;
  }
}

TEST(SubstringSearch, AgreesWithTheStandardLibrary) {
  const std::string text = "abaababaabaababaababaabaababaabaab";
  for (std::size_t start = 0; start < 12; ++start) {
    for (std::size_t length = 1; length < 9; ++length) {
      // The extra b on lengths 3 and 6 brings in needles that do not occur: start 2 with length 3
      // gives aabb, and the text has no bb.
      const std::string needle = text.substr(start, length) + (length % 3 == 0 ? "b" : "");
      for (std::size_t from = 0; from <= text.size(); from += 5) {
        EXPECT_EQ(SubstringSearch(needle).find(text, from), text.find(needle, from))
            << needle << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace qel::expression
