// Inputs built to hurt: deep nesting, very long sources, constructs that make the parser step
// back, and random bytes. Each must end in a tree or a positioned error.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "core/expression/parser/parser_test_support.h"

namespace qel::expression {
namespace {

using testing_support::parse_for_test;

std::string repeat(std::string_view fragment, std::size_t times) {
  std::string out;
  out.reserve(fragment.size() * times);
  for (std::size_t i = 0; i < times; ++i) {
    out += fragment;
  }
  return out;
}

// Open and close are repeated equally often, so nested("(", "1", ")", 2) gives "((1))".
std::string nested(std::string_view open, std::string_view inner, std::string_view close,
                   std::size_t depth) {
  return repeat(open, depth) + std::string(inner) + repeat(close, depth);
}

// Runs lexer and parser on the source and reduces the result to one text: "ok", the parser's
// error, or the lexer's error with a prefix that keeps the two apart. The tokens and the arena are
// local, so the text has to be built before they go and is all that leaves this function.
std::string outcome_of(const std::string& source, ParseFlavour flavour) {
  std::vector<Token> tokens;
  if (auto lexed = lex_source(source, tokens); !lexed) {
    return "Lexer: " + lexer_error_text(lexed.error());
  }
  Arena arena;
  const auto parsed = parse_tokens(tokens, arena, flavour);
  return parsed ? std::string("ok") : parser_error_text(parsed.error());
}

TEST(DeepInput, TenThousandNestedParenthesesParse) {
  const std::string source = nested("(", "1", ")", 10000);
  const auto parsed = parse_for_test(source, ParseFlavour::Standard);
  // An empty outcome goes with a tree here, whereas outcome_of reports success as "ok". At depth 2
  // the expected tree would be "Paren(Paren(1))".
  EXPECT_EQ(parsed.outcome, "");
  EXPECT_EQ(parsed.tree, nested("Paren(", "1", ")", 10000));
}

struct DeepCase {
  std::string_view name;
  std::string source;
  std::string_view outcome;  // "" when any outcome is fine
};

// GoogleTest finds this by argument-dependent lookup and prints the short name for a case instead
// of the raw bytes of the struct.
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

class HundredThousandDeep : public testing::TestWithParam<DeepCase> {};

TEST_P(HundredThousandDeep, EndsInATreeOrAnError) {
  for (ParseFlavour flavour : {ParseFlavour::Standard, ParseFlavour::Unary}) {
    // The main check is that the call returns at all. The expected text applies to the Standard
    // flavour only; the Unary run has to finish, but its outcome is not compared.
    const std::string outcome = outcome_of(GetParam().source, flavour);
    if (!GetParam().outcome.empty() && flavour == ParseFlavour::Standard) {
      EXPECT_EQ(outcome, GetParam().outcome);
    }
  }
}

constexpr std::size_t deep = 100000;

// Depth comes from brackets as well as from chains without any, such as sums, exponents and
// conditionals. Rows with an empty outcome only have to end. "templates" and "nested assignments"
// use 2 and 2000 levels instead of the full depth.
INSTANTIATE_TEST_SUITE_P(
    DeepInput, HundredThousandDeep,
    testing::Values(
        DeepCase{"parentheses", nested("(", "1", ")", deep), "ok"},
        DeepCase{"brackets", nested("[", "1", "]", deep), "ok"},
        DeepCase{"objects", nested("{a: ", "1", "}", deep), "ok"},
        DeepCase{"indexes", nested("a[", "1", "]", deep), "ok"},
        DeepCase{"calls", nested("len(", "1", ")", deep), "ok"},
        DeepCase{"closures", nested("map(xs, ", "#", ")", deep), "ok"},
        DeepCase{"prefix operators", repeat("-", deep) + "1", "ok"},
        DeepCase{"not", repeat("not ", deep) + "x", "ok"},
        DeepCase{"exponents", repeat("2 ^ ", deep) + "2", "ok"},
        DeepCase{"sums", repeat("1 + ", deep) + "1", "ok"},
        DeepCase{"conditionals", repeat("a ? b : ", deep) + "c", "ok"},
        DeepCase{"members", "a" + repeat(".b", deep), "ok"},
        DeepCase{"templates", nested("`${", "1", "}`", 2), ""},
        DeepCase{"unclosed parentheses", repeat("(", deep),
                 "Unexpected token: None at (100000, 100000); Expected Bracket."},
        DeepCase{"unclosed brackets", repeat("[", deep), ""},
        DeepCase{"unclosed calls", repeat("len(", deep), ""},
        DeepCase{"intervals", nested("[", "1..2", ")", deep), ""},
        DeepCase{"brackets with a range", nested("[", "1", "]", deep) + " + [1..2]", "ok"},
        DeepCase{"parentheses with a range", nested("(", "1", ")", deep) + " + [1..2]", "ok"},
        DeepCase{"unclosed brackets with a range", repeat("[", deep) + "1..2", ""},
        DeepCase{"nested assignments", repeat("a = 1; b[", 2000) + "1" + repeat("]", 2000), ""}));

// One megabyte of "(": the lexer makes a million tokens and the parser nests a million levels.
TEST(DeepInput, OneMegabyteOfParentheses) {
  const std::string source(1 << 20, '(');
  // The error sits just past the last byte: 1 << 20 is 1048576, and start equals end because the
  // source has run out.
  EXPECT_EQ(outcome_of(source, ParseFlavour::Standard),
            "Unexpected token: None at (1048576, 1048576); Expected Bracket.");
  EXPECT_EQ(outcome_of(source, ParseFlavour::Unary),
            "Unexpected token: None at (1048576, 1048576); Expected Bracket.");
}

// Without remembering nested parses these take exponential time: each level is parsed once as a
// failed interval or assignment target and again for real.
TEST(DeepInput, StepBacksStayLinear) {
  // Parsing every level twice would double the work per level, about 2^5000 parses for 5000
  // brackets, so a regression shows as a test that does not finish.
  EXPECT_EQ(outcome_of(repeat("[", 5000) + "1" + repeat("]", 5000) + " + [1..2]",
                       ParseFlavour::Standard),
            "ok");
  EXPECT_EQ(outcome_of(repeat("(", 5000) + "1..2" + repeat(")", 5000), ParseFlavour::Standard),
            "ok");
  // One closing parenthesis is missing: 5000 + 4 + 4999 bytes put the error at 10003, the end of
  // the source. Failing has to stay as cheap as the success above.
  EXPECT_EQ(outcome_of(repeat("(", 5000) + "1..2" + repeat(")", 4999), ParseFlavour::Standard),
            "Unexpected token: None at (10003, 10003); Expected Bracket.");
  EXPECT_EQ(outcome_of(repeat("x = 1; y.add(", 3000) + "1" + repeat(")", 3000),
                       ParseFlavour::Standard),
            "ok");
  EXPECT_EQ(outcome_of(repeat("x = 1; y[", 3000) + "1" + repeat("]", 3000), ParseFlavour::Standard),
            "ok");
}

// A small stack: the parser must move to fresh stack segments long before it runs out.
TEST(DeepInput, DeepNestingOnASmallThreadStack) {
  std::string outcome;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  // 256 KiB for 50000 levels is about 5 bytes a level, so plain recursion on this stack alone
  // could not succeed. std::thread has no way to set the size, which is why pthreads are used
  // directly.
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  auto body = [](void* result) -> void* {
    *static_cast<std::string*>(result) =
        outcome_of(nested("(", "1", ")", 50000), ParseFlavour::Standard);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &outcome), 0);
  // The thread writes to outcome in this frame, so the join has to come before the string is read
  // or goes out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(outcome, "ok");
}

// Random token soup and random bytes: every source ends in "ok", a parser error or a lexer error.
TEST(DeepInput, RandomSourcesAlwaysEnd) {
  // Some fragments are only half of a construct, such as "`t${" and "}`", so joining them at
  // random gives unbalanced input as well as valid expressions.
  static constexpr std::string_view fragments[] = {
      "(", ")", "[", "]", "{", "}", "..", ".", ",", ":", "?", "=", ";", "+", "-", "*", "^",
      "not", "not in ", "in", "and", "or", "??", "a", "b", "#", "$", "$root", "1", "2.5", "1e3",
      "'s'", "`t${", "}`", "len(", "map(", "d(", ").add(", "true", "null", " ",
  };
  // The fixed seed repeats the same sources on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(20240611);
  // The bounds of uniform_int_distribution are inclusive, hence the - 1.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
  std::uniform_int_distribution<int> length(1, 40);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 5000; ++round) {
    std::string source;
    const int count = length(random);
    for (int i = 0; i < count; ++i) {
      source += fragments[pick(random)];
    }
    for (ParseFlavour flavour : {ParseFlavour::Standard, ParseFlavour::Unary}) {
      EXPECT_FALSE(outcome_of(source, flavour).empty());
    }
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      // Any byte value can occur, so the source need not be valid UTF-8.
      bytes += static_cast<char>(byte(random));
    }
    EXPECT_FALSE(outcome_of(bytes, ParseFlavour::Standard).empty());
  }
}

}  // namespace
}  // namespace qel::expression
