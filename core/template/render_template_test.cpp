#include "core/template/render_template.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "core/expression/isolate/entry_points.h"
#include "core/template/parsed_template.h"
#include "core/types/variable/test_values.h"

namespace qel::templating {
namespace {

using types::testing::display;
using types::testing::value_of;

struct RenderCase {
  std::string_view text;
  std::string_view context;  // JSON
  // Exactly one of the three: the display text of the rendered value (strings show quoted, so
  // text and numbers differ), the JSON of the expected error, or a source whose evaluation as a
  // plain expression against the same context must give the same value or error.
  std::string_view display = {};
  std::string_view error = {};
  std::string_view same_as_expression = {};
};

std::string describe(const std::expected<types::Variable, TemplateRenderError>& rendered) {
  return rendered ? "value " + display(*rendered)
                  : "error " + serialize_template_error(rendered.error());
}

std::string describe(const std::expected<types::Variable, expression::IsolateError>& evaluated) {
  return evaluated ? "value " + display(*evaluated)
                   : "error " + expression::serialize_isolate_error(evaluated.error());
}

class RenderTemplate : public testing::TestWithParam<RenderCase> {};

TEST_P(RenderTemplate, Renders) {
  const RenderCase& c = GetParam();
  const auto rendered = render_template(c.text, value_of(c.context));
  // Read once, the template renders the same, every time.
  const ParsedTemplate parsed(c.text);
  for (int rendering = 0; rendering < 2; ++rendering) {
    expression::Isolate isolate;
    isolate.set_environment(value_of(c.context));
    EXPECT_EQ(describe(parsed.render(isolate, expression::isolate_run_standard)),
              describe(rendered));
  }
  if (!c.same_as_expression.empty()) {
    EXPECT_EQ(describe(rendered),
              describe(expression::evaluate_expression(c.same_as_expression, value_of(c.context))));
  } else if (!c.error.empty()) {
    ASSERT_FALSE(rendered.has_value()) << describe(rendered);
    EXPECT_EQ(serialize_template_error(rendered.error()), c.error);
  } else {
    ASSERT_TRUE(rendered.has_value()) << describe(rendered);
    EXPECT_EQ(display(*rendered), c.display);
  }
}

constexpr std::string_view kOpenBracket = R"({"type":"templateParserError","value":"openBracket"})";
constexpr std::string_view kCloseBracket =
    R"({"type":"templateParserError","value":"closeBracket"})";

INSTANTIATE_TEST_SUITE_P(
    Nothing, RenderTemplate,
    testing::Values(RenderCase{.text = "", .context = "null", .display = "null"},
                    RenderCase{.text = " \t\r\n\v\f ", .context = "null", .display = "null"},
                    // Every White_Space character beyond ASCII.
                    RenderCase{
                        .text = "\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000",
                        .context = "null",
                        .display = "null"},
                    RenderCase{.text = "{{}}", .context = "null", .display = "null"},
                    RenderCase{.text = "  {{}}{{}}  ", .context = "null", .display = "null"}));

INSTANTIATE_TEST_SUITE_P(
    PlainText, RenderTemplate,
    testing::Values(
        RenderCase{.text = "hello", .context = "null", .display = R"("hello")"},
        RenderCase{.text = "  two  words \n", .context = "null", .display = R"("two  words")"},
        RenderCase{.text = "\u3000wide\u00A0", .context = "null", .display = R"("wide")"},
        // A zero-width space is no White_Space and stays.
        RenderCase{.text = "\u200Bx", .context = "null", .display = "\"\u200Bx\""},
        RenderCase{.text = "a {b} c", .context = "null", .display = R"("a {b} c")"},
        RenderCase{.text = "{ x }", .context = "null", .display = R"("{ x }")"},
        RenderCase{.text = "x{}y", .context = "null", .display = R"("x{}y")"},
        // Literal text between markers is a text part even when it looks like an expression.
        RenderCase{.text = "1 + 1", .context = "null", .display = R"("1 + 1")"},
        RenderCase{.text = "x{{}}y", .context = "null", .display = R"("xy")"}));

INSTANTIATE_TEST_SUITE_P(
    SinglePlaceholder, RenderTemplate,
    testing::Values(
        RenderCase{.text = "  {{ 1 + 1 }}  ", .context = "null", .display = "2"},
        RenderCase{.text = "\u3000{{ 1 }}\u00A0", .context = "null", .display = "1"},
        RenderCase{.text = "{{ 1.50 }}", .context = "null", .display = "1.50"},
        RenderCase{.text = "{{a}}", .context = R"({"a":{"b":[1,"x"]}})",
                   .display = R"({"b":[1,"x"]})"},
        RenderCase{.text = "{{ a }}", .context = R"({"a":"text"})", .display = R"("text")"},
        RenderCase{.text = "{{ a }}", .context = R"({"a":true})", .display = "true"},
        RenderCase{.text = "{{ missing }}", .context = R"({"a":1})", .display = "null"},
        RenderCase{.text = "{{ a }}", .context = "null", .display = "null"},
        RenderCase{.text = "{{ [1, 2] }}", .context = "null", .display = "[1,2]"},
        // A placeholder left open runs to the end of the template.
        RenderCase{.text = "{{ a", .context = R"({"a":3})", .display = "3"},
        RenderCase{.text = "{{ a + 1 ", .context = R"({"a":3})", .display = "4"},
        // A blank between the markers is a source of its own.
        RenderCase{.text = "{{ }}", .context = "null", .same_as_expression = " "},
        RenderCase{.text = "{{\t}}", .context = "null", .same_as_expression = "\t"}));

INSTANTIATE_TEST_SUITE_P(
    Mixed, RenderTemplate,
    testing::Values(
        RenderCase{.text = "Total: {{ a }}", .context = R"({"a":5})", .display = R"("Total: 5")"},
        RenderCase{.text = "Total: {{ a }}", .context = R"({"a":"x"})", .display = R"("Total: x")"},
        RenderCase{.text = "Total: {{ a }}", .context = R"({"a":null})",
                   .display = R"("Total: null")"},
        RenderCase{.text = "Total: {{ a }}", .context = R"({"a":2.500})",
                   .display = R"("Total: 2.500")"},
        RenderCase{.text = "flag {{ a }}", .context = R"({"a":false})",
                   .display = R"("flag false")"},
        // Containers show their display text, inner strings quoted.
        RenderCase{.text = "list {{ a }}", .context = R"({"a":[1,"x",null]})",
                   .display = R"("list [1,"x",null]")"},
        RenderCase{.text = "obj {{ a }}", .context = R"({"a":{"k":"v"}})",
                   .display = R"("obj {"k":"v"}")"},
        // A String value's own characters, quotes and backslashes included, unescaped.
        RenderCase{.text = "say {{ a }}", .context = R"({"a":"\"hi\" \\ there"})",
                   .display = R"("say "hi" \ there")"},
        RenderCase{.text = "{{ a }}{{ b }}", .context = R"({"a":1,"b":2})", .display = R"("12")"},
        RenderCase{.text = "{{ a }}{{ a }}", .context = R"({"a":"x"})", .display = R"("xx")"},
        RenderCase{.text = "  a  {{ 1 }}  b  ", .context = "null", .display = R"("a  1  b")"},
        RenderCase{.text = "é {{ 1 }} ü", .context = "null", .display = R"("é 1 ü")"},
        RenderCase{.text = "日本{{ '語' }}\u00A0!", .context = "null",
                   .display = "\"日本語\u00A0!\""},
        RenderCase{.text = "{{{ a }}}", .context = "null", .same_as_expression = "{ a"},
        RenderCase{.text = "x {{ a }} {b} {{ b }}", .context = R"({"a":1,"b":2})",
                   .display = R"("x 1 {b} 2")"},
        RenderCase{.text = "text {{ a", .context = R"({"a":"end"})", .display = R"("text end")"},
        // An assignment works on the evaluation's own copy: the next placeholder sees the context.
        RenderCase{.text = "{{ a = 2; a }} {{ a }}", .context = R"({"a":1})",
                   .display = R"("2 1")"}));

INSTANTIATE_TEST_SUITE_P(
    Errors, RenderTemplate,
    testing::Values(
        RenderCase{.text = "{{ a {{ b }}", .context = "null", .error = kOpenBracket},
        RenderCase{.text = "a }} b", .context = "null", .error = kCloseBracket},
        RenderCase{.text = "}}", .context = "null", .error = kCloseBracket},
        RenderCase{.text = "{{ a }} }} {{ {{", .context = "null", .error = kCloseBracket},
        // Markers are checked before any expression runs.
        RenderCase{.text = "{{ 1 + }} }}", .context = "null", .error = kCloseBracket},
        // The isolate's error, unwrapped; the parts after the first failure never run.
        RenderCase{.text = "{{ 1 + }}", .context = "null", .same_as_expression = " 1 + "},
        RenderCase{.text = "x {{ 1 + }} y {{ ) }}", .context = "null",
                   .same_as_expression = " 1 + "},
        RenderCase{.text = "ok {{ 1 }} {{ 1 2 }}", .context = "null",
                   .same_as_expression = " 1 2 "},
        RenderCase{.text = "{{ 'a' > 1 }} z", .context = "null", .same_as_expression = " 'a' > 1 "},
        RenderCase{.text = "{{ nofunc(1) }} z", .context = "null",
                   .same_as_expression = " nofunc(1) "},
        RenderCase{.text = "{{ len(1, 2) }} z", .context = "null",
                   .same_as_expression = " len(1, 2) "},
        RenderCase{.text = "{{ a & b }} z", .context = "null", .same_as_expression = " a & b "},
        // What callers put into their messages: the isolate's JSON, with nothing around it.
        RenderCase{.text = "{{ a & b }} z", .context = "null",
                   .error = R"({"type":"lexerError","source":"Unmatched symbol: & at 3"})"},
        RenderCase{.text = "n: {{ 'a' > 1 }}", .context = "null",
                   .error = R"({"type":"vmError","source":"Opcode Compare: Unsupported type"})"}));

TEST(RenderTemplate, ExpressionErrorsAreNotAllTheSame) {
  // Guards the rows above that compare with an evaluation: they mean something only if the
  // evaluations really fail, and fail differently.
  const auto first = expression::evaluate_expression(" 1 + ", types::Variable());
  const auto second = expression::evaluate_expression(" ) ", types::Variable());
  ASSERT_FALSE(first.has_value());
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(first.error(), second.error());
}

TEST(RenderTemplate, ExpressionErrorDisplay) {
  const auto rendered = render_template("a {{ 1 + }}", types::Variable());
  ASSERT_FALSE(rendered.has_value());
  const auto evaluated = expression::evaluate_expression(" 1 + ", types::Variable());
  ASSERT_FALSE(evaluated.has_value());
  EXPECT_EQ(template_render_error_display(rendered.error()),
            "isolate error: " + expression::isolate_error_text(evaluated.error()));
}

// A single placeholder hands back the context's own container, not a copy.
TEST(RenderTemplate, SinglePlaceholderKeepsTheValue) {
  const types::Variable context = value_of(R"({"a":{"b":1}})");
  const auto rendered = render_template("{{ a }}", context);
  ASSERT_TRUE(rendered.has_value());
  ASSERT_TRUE(rendered->is_object());
  const types::Variable inner = *(*context.as_object())->read()->find("a");
  ASSERT_TRUE(inner.is_object());
  EXPECT_EQ(*rendered->as_object(), *inner.as_object());
}

// Any text gives a value or an error, never a crash or a hang; runs under the sanitizers too.
TEST(RenderTemplate, AnyTextRenders) {
  std::mt19937 random(2024);
  const std::string_view pieces[] = {"{{", "}}", "{", "}", " ", "a", "1", "+", "(", ")", "'",
                                     "\"", "[", "..", "é", "\xC3", "\xA0", "\u3000", ";", "=",
                                     "`", "$", "#", "map(", ",", "?", ":"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> length(0, 16);
  const types::Variable context = value_of(R"({"a":[1,2,3],"b":"x"})");
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t i = length(random); i > 0; --i) {
      text += pieces[pick(random)];
    }
    const auto rendered = render_template(text, context);
    if (!rendered) {
      EXPECT_FALSE(serialize_template_error(rendered.error()).empty()) << text;
      EXPECT_FALSE(template_render_error_display(rendered.error()).empty()) << text;
    }
  }
}

// `a = [1]; a = [a, a]; …`: `levels` arrays in the source, 2^levels numbers written out.
std::string shared_doubling(int levels) {
  std::string source = "a = [1]";
  for (int level = 0; level < levels; ++level) source += "; a = [a, a]";
  return source + "; a";
}

TEST(RenderTemplateBudget, RefusesRenderingsThatExpandPastTheBudget) {
  const std::string_view too_large = R"({"type":"resultTooLarge"})";
  const auto rendered = [](const std::string& text) {
    return describe(render_template(text, value_of("{}")));
  };
  EXPECT_EQ(rendered("x {{ " + shared_doubling(2) + " }}"), R"(value "x [[[1],[1]],[[1],[1]]]")");
  EXPECT_EQ(rendered("x {{ " + shared_doubling(40) + " }}"), std::string("error ") + too_large.data());
  // Each of these fits on its own; the parts of one rendering share one budget.
  const std::string half = "{{ " + shared_doubling(19) + " }}";
  EXPECT_TRUE(render_template("x " + half, value_of("{}")).has_value());
  EXPECT_EQ(rendered(half + " " + half), std::string("error ") + too_large.data());
}

}  // namespace
}  // namespace qel::templating
