#include "core/expression/functions/builtins/regex_size.h"

#include <gtest/gtest.h>

#include <string>

namespace qel::expression {
namespace {

TEST(RegexSize, BoundsTheProgramByWhatRepetitionsCopy) {
  struct Case {
    std::string_view pattern;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"", 1},
      {"abc", 3},
      {R"(\d+)", 2},
      {"[a-z]*x", 3},
      {"[]a]{3}", 3},         // a class starting with "]" is one atom
      {"(a|b)*", 5},          // the group: a, |, b and itself; then the star
      {"a{200}", 200},
      {"x[ab]{2,50}", 51},
      {"a{3,}", 4},
      {"(ab{10}){10}", 120},  // nested repetitions multiply
      {"a{x}", 4},            // no repetition: four literals
      {"((((a{1000}){1000}){1000}){1000})", std::uint64_t{1} << 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regex_program_size_bound(c.pattern), c.size) << c.pattern;
  }
}

TEST(RegexSize, CountsTheGroupsThatMayCapture) {
  EXPECT_EQ(regex_capturing_groups_at_most("abc"), 0);
  EXPECT_EQ(regex_capturing_groups_at_most("(a)(?:b)(?P<n>c)(?<m>d)"), 3);
  std::string many;
  for (int i = 0; i < 4000; ++i) many += "(a*)";
  EXPECT_EQ(regex_capturing_groups_at_most(many), 4000);
}

}  // namespace
}  // namespace qel::expression
