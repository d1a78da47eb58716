#include "core/template/parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/template/lexer.h"

namespace qel::templating {
namespace {

// Parts as one line: [text] for literal text, <source> for an expression part.
std::string describe(const std::vector<TemplatePart>& parts) {
  std::string out;
  for (const TemplatePart& part : parts) {
    const bool literal = part.kind == TemplatePartKind::Text;
    out += literal ? '[' : '<';
    out += part.text;
    out += literal ? ']' : '>';
  }
  return out;
}

struct ParseCase {
  std::string_view text;
  std::string_view parts;                    // when the parse succeeds
  std::optional<TemplateParserError> error;  // when it fails
};

class TemplateParser : public testing::TestWithParam<ParseCase> {};

TEST_P(TemplateParser, Parts) {
  std::vector<TemplateToken> tokens;
  lex_template(GetParam().text, tokens);
  std::vector<TemplatePart> parts;
  const auto parsed = parse_template(tokens, parts);
  if (GetParam().error) {
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), *GetParam().error);
  } else {
    ASSERT_TRUE(parsed.has_value()) << template_parser_error_text(parsed.error());
    EXPECT_EQ(describe(parts), GetParam().parts);
  }
}

constexpr auto kOpen = TemplateParserError::OpenBracket;
constexpr auto kClose = TemplateParserError::CloseBracket;

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateParser,
    testing::Values(
        ParseCase{"", "", {}},
        ParseCase{"no markers", "[no markers]", {}},
        ParseCase{"{{ 1 + 1 }}", "< 1 + 1 >", {}},
        ParseCase{"Total: {{ a }}", "[Total: ]< a >", {}},
        ParseCase{"{{a}}{{b}}", "<a><b>", {}},
        ParseCase{"é {{ 1 }} ü", "[é ]< 1 >[ ü]", {}},
        // Markers with nothing between them give no part; a blank is a source.
        ParseCase{"{{}}", "", {}},
        ParseCase{"x{{}}y", "[x][y]", {}},
        ParseCase{"{{ }}", "< >", {}},
        // A placeholder left open runs to the end.
        ParseCase{"{{ a", "< a>", {}},
        ParseCase{"x {{", "[x ]", {}},
        ParseCase{"a {b} c", "[a {b} c]", {}},
        ParseCase{"{{{a}}}", "<{a>[}]", {}},
        // Misplaced markers; the first one decides.
        ParseCase{"{{ a {{ b }}", "", kOpen},
        ParseCase{"{{{{", "", kOpen},
        ParseCase{"a }} b", "", kClose},
        ParseCase{"}}", "", kClose},
        ParseCase{"{{ a }} }}", "", kClose},
        ParseCase{"}} {{ {{", "", kClose},
        ParseCase{"{{ {{ }} }}", "", kOpen}));

struct ErrorTextCase {
  TemplateParserError error;
  std::string_view text;
  std::string_view json_value;
};

TEST(TemplateParserError, Texts) {
  const ErrorTextCase cases[] = {
      {kOpen, "Open bracket", "openBracket"},
      {kClose, "Close bracket", "closeBracket"},
  };
  for (const ErrorTextCase& c : cases) {
    EXPECT_EQ(template_parser_error_text(c.error), c.text);
    EXPECT_EQ(template_parser_error_json_value(c.error), c.json_value);
  }
}

}  // namespace
}  // namespace qel::templating
