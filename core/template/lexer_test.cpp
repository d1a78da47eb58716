#include "core/template/lexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qel::templating {
namespace {

// Tokens as one line: {{ and }} for the markers, [text] for a literal run.
std::string describe(const std::vector<TemplateToken>& tokens) {
  std::string out;
  for (const TemplateToken& token : tokens) {
    switch (token.kind) {
      case TemplateTokenKind::Open: out += "{{"; break;
      case TemplateTokenKind::Close: out += "}}"; break;
      case TemplateTokenKind::Text:
        out += '[';
        out += token.text;
        out += ']';
        break;
    }
  }
  return out;
}

struct LexCase {
  std::string_view text;
  std::string_view tokens;
};

class TemplateLexer : public testing::TestWithParam<LexCase> {};

TEST_P(TemplateLexer, Tokens) {
  std::vector<TemplateToken> tokens;
  lex_template(GetParam().text, tokens);
  EXPECT_EQ(describe(tokens), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateLexer,
    testing::Values(
        LexCase{"", ""},
        LexCase{"plain text", "[plain text]"},
        LexCase{"{{a}}", "{{[a]}}"},
        LexCase{"{{ 1 + 1 }}", "{{[ 1 + 1 ]}}"},
        LexCase{"{{}}", "{{}}"},
        LexCase{"Total: {{ a }}", "[Total: ]{{[ a ]}}"},
        LexCase{"{{a}} and {{b}}.", "{{[a]}}[ and ]{{[b]}}[.]"},
        // Single braces are text, wherever they stand.
        LexCase{"a {b} c", "[a {b} c]"},
        LexCase{"{", "[{]"},
        LexCase{"}", "[}]"},
        LexCase{"x{", "[x{]"},
        LexCase{"{}", "[{}]"},
        LexCase{"}{", "[}{]"},
        // A third brace starts text after the marker pair.
        LexCase{"{{{", "{{[{]"},
        LexCase{"{{{{", "{{{{"},
        LexCase{"}}}", "}}[}]"},
        LexCase{"{{{a}}}", "{{[{a]}}[}]"},
        LexCase{"a}}b{{c", "[a]}}[b]{{[c]"},
        // Multi-byte characters pass whole; offsets are bytes.
        LexCase{"é {{ 1 }} ü", "[é ]{{[ 1 ]}}[ ü]"},
        LexCase{"\xE2\x80\x83{{x}}\xF0\x9F\x98\x80", "[\xE2\x80\x83]{{[x]}}[\xF0\x9F\x98\x80]"},
        // Bytes that are not valid UTF-8 are text too.
        LexCase{"\xFF{{\x80}}", "[\xFF]{{[\x80]}}"}));

TEST(TemplateLexer, MarkerTextsAreSlicesOfTheInput) {
  const std::string_view text = "ab{{cd}}ef";
  std::vector<TemplateToken> tokens;
  lex_template(text, tokens);
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[1].text.data(), text.data() + 2);
  EXPECT_EQ(tokens[2].text.data(), text.data() + 4);
  EXPECT_EQ(tokens[3].text.data(), text.data() + 6);
}

// Whatever the input, the tokens cover it exactly, in order, with no empty text run.
TEST(TemplateLexer, TokensCoverAnyInput) {
  std::mt19937 random(12345);
  const std::string_view alphabet = "{{}} a\xC3";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (std::size_t i = length(random); i > 0; --i) {
      text += alphabet[pick(random)];
    }
    std::vector<TemplateToken> tokens;
    lex_template(text, tokens);
    std::string joined;
    for (const TemplateToken& token : tokens) {
      EXPECT_EQ(token.text.data(), text.data() + joined.size()) << text;
      if (token.kind == TemplateTokenKind::Text) {
        EXPECT_FALSE(token.text.empty()) << text;
      } else {
        EXPECT_EQ(token.text, token.kind == TemplateTokenKind::Open ? "{{" : "}}") << text;
      }
      joined += token.text;
    }
    EXPECT_EQ(joined, text);
  }
}

}  // namespace
}  // namespace qel::templating
