/*
 * Pins the two outward forms of a template render error, its display text and its JSON, in one
 * table that covers both alternatives of the variant, and checks separately that the appending
 * serializer leaves earlier output in place.
 */
#include "core/template/template_error.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qel::templating {
namespace {

using expression::IsolateError;

// Both views refer to string literals, which outlive the table.
struct ErrorCase {
  TemplateRenderError error;
  std::string_view display;
  std::string_view json;
};

TEST(TemplateRenderError, DisplayAndJson) {
  const ErrorCase cases[] = {
      {TemplateParserError::OpenBracket, "parser error: Open bracket",
       R"({"type":"templateParserError","value":"openBracket"})"},
      {TemplateParserError::CloseBracket, "parser error: Close bracket",
       R"({"type":"templateParserError","value":"closeBracket"})"},
      // Expression errors keep the isolate's JSON, with no wrapping around it.
      {IsolateError::parser(expression::ParserError::incomplete()),
       "isolate error: Parser error: Incomplete parser output",
       R"({"type":"parserError","source":"Incomplete parser output"})"},
      {IsolateError::vm(expression::opcode_error("Compare", "Unsupported \"type\"")),
       "isolate error: VM error: Opcode Compare: Unsupported \"type\"",
       R"({"type":"vmError","source":"Opcode Compare: Unsupported \"type\""})"},
      {IsolateError::value_cast(), "isolate error: Value cast error",
       R"({"type":"valueCastError"})"},
      {IsolateError::missing_context_reference(), "isolate error: Missing context reference",
       R"({"type":"missingContextReference"})"},
  };
  // The expectations do not stop the loop, so a wrong text in one row still lets the later rows
  // report. The quotes in the VM row stand plain in the display text and escaped in the JSON.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(template_render_error_display(c.error), c.display);
    EXPECT_EQ(serialize_template_error(c.error), c.json);
  }
}

TEST(TemplateRenderError, SerializeAppends) {
  std::string out = "prefix:";
  serialize_template_error(TemplateParserError::CloseBracket, out);
  EXPECT_EQ(out, R"(prefix:{"type":"templateParserError","value":"closeBracket"})");
}

}  // namespace
}  // namespace qel::templating
