#include "bindings/nodejs/src/expression/expression_bodies.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/expression/isolate/entry_points.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_writer.h"
#include "core/types/variable/json_conversion.h"

namespace qel::bindings {
namespace {

using Body = BodyResult (*)(std::string_view, types::Variable);

// As the module's functions run a body: the context's text made into Variables first.
BodyResult run_body(Body body, std::string_view source, std::string_view context) {
  auto variable = body_context(ContextText{std::string(context), {}});
  if (!variable) return std::unexpected(std::move(variable.error()));
  return body(source, std::move(*variable));
}

types::JsonValue json(std::string_view text) {
  auto value = types::read_json_document(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : types::JsonValue();
}

std::string json_text(const types::JsonValue& value) {
  std::string out;
  types::write_json_text(value, out);
  return out;
}

struct BodyCase {
  std::string_view name;
  Body run;
  std::string_view source;
  std::string_view context;  // JSON text
  // The result's JSON text, or the failure's message.
  bool succeeds;
  std::string_view expected;
  BodyFailureKind failure = BodyFailureKind::Evaluation;
};

// `a = [1]; a = [a, a]; …`: `levels` arrays in the source, 2^levels numbers written out.
std::string shared_doubling(int levels) {
  std::string source = "a = [1]";
  for (int level = 0; level < levels; ++level) source += "; a = [a, a]";
  return source + "; a";
}

TEST(ExpressionBodies, ResultsAndErrorTexts) {
  const std::string shared_forty_times = shared_doubling(40);
  const std::string shared_template = "x {{ " + shared_doubling(40) + " }}";
  const std::string shared_three_times = shared_doubling(3);
  const BodyCase cases[] = {
      {"sum", run_expression, "1 + 2", "null", true, "3"},
      {"exact decimals", run_expression, "0.1 + 0.2", "null", true, "0.3"},
      {"context", run_expression, R"(a * b + 10 > 50 and name == "x")",
       R"({"a":5,"b":9,"name":"x"})", true, "true"},
      {"object result keeps sorted keys", run_expression, "{b: 1, a: [1, 2]}", "null", true,
       R"({"a":[1,2],"b":1})"},
      {"2^63 stays exact", run_expression, "9223372036854775808", "null", true,
       "9223372036854775808"},
      {"parser error", run_expression, "1 +", "null", false,
       R"json({"type":"parserError","source":"Unexpected end of unary expression at (3, 3)"})json"},
      {"unary true", run_unary_expression, "> 5", R"({"$":10})", true, "true"},
      {"unary false", run_unary_expression, "[1..10]", R"({"$":11})", true, "false"},
      {"unary without $", run_unary_expression, "x", "{}", false,
       R"({"type":"missingContextReference"})"},
      {"unary on null", run_unary_expression, "x", "null", false,
       R"({"type":"missingContextReference"})"},
      {"unary on a number", run_unary_expression, "x", "5", false,
       R"({"type":"missingContextReference"})"},
      {"template of one part keeps its kind", run_template, "{{ a + 1 }}", R"({"a":1})", true, "2"},
      {"template of several parts", run_template, "{{ a }} and {{ b }}", R"({"a":1,"b":"x"})", true,
       R"("1 and x")"},
      {"template close bracket", run_template, "{{ a }} }}", R"({"a":1})", false,
       R"({"type":"templateParserError","value":"closeBracket"})"},
      {"template open bracket", run_template, "{{ a {{ b }}", R"({"a":1})", false,
       R"({"type":"templateParserError","value":"openBracket"})"},
      {"context number beyond decimals", run_expression, "a", R"({"a":1e30})", false,
       "Failed to convert the context: invalid number", BodyFailureKind::ContextConversion},
      {"unary context beyond decimals", run_unary_expression, "> 1", R"({"$":1e30})", false,
       "Failed to convert the context: invalid number", BodyFailureKind::ContextConversion},
      {"a shared array is written out each time", run_expression, shared_three_times, "{}", true,
       "[[[[1],[1]],[[1],[1]]],[[[1],[1]],[[1],[1]]]]"},
      {"a result expanding to 2^40 numbers", run_expression, shared_forty_times, "{}", false,
       R"({"type":"resultTooLarge"})"},
      {"a template expanding to 2^40 numbers", run_template, shared_template, "{}", false,
       R"({"type":"resultTooLarge"})"},
  };
  // The second pass runs the Programs the first one kept, on the same warm isolate.
  for (int pass = 0; pass < 2; ++pass) {
  for (const BodyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(pass);
    BodyResult result = run_body(c.run, c.source, c.context);
    if (c.succeeds) {
      ASSERT_TRUE(result.has_value()) << result.error().message;
      EXPECT_EQ(json_text(*result), c.expected);
    } else {
      ASSERT_FALSE(result.has_value()) << json_text(*result);
      EXPECT_EQ(result.error().message, c.expected);
      EXPECT_EQ(result.error().kind, c.failure);
    }
  }
  }
}

// Unary sources with a fast form are answered without the machine when the context allows it:
// every answer and error is the machine's, whatever the context holds beside "$".
TEST(ExpressionBodies, FastUnaryFormsAnswerAsTheMachine) {
  const char* const sources[] = {"[1..10]", "> 5",       "<= 2.5",    "'gold'",
                                 "(1..7]",  "7",         "'gold', 7", "[1 .. 2"};
  const char* const contexts[] = {
      R"({"$":7})",          R"({"$":10.0})",         R"({"$":11})",
      R"({"$":-1})",         R"({"$":2.5})",          R"({"$":"7"})",
      R"({"$":"gold"})",     R"({"$":null})",         R"({"$":true})",
      R"({"$":[7]})",        R"({"$":{"a":1}})",      R"({"$":7,"a":"x","b":[1,{"c":2}]})",
      R"({"$":7,"a":1e30})", R"({"$":7,"a":[1e30]})", R"({"a":7})",
      R"({"#":1,"$":6,"%":2})", "null",               "7",
  };
  for (const char* source : sources) {
    for (const char* context : contexts) {
      SCOPED_TRACE(std::string(source) + " with " + context);
      const BodyResult body = run_body(run_unary_expression, source, context);
      auto variable = types::variable_from_json(json(context));
      if (!variable) {
        ASSERT_FALSE(body.has_value());
        EXPECT_EQ(body.error().kind, BodyFailureKind::ContextConversion);
        continue;
      }
      const auto machine = expression::evaluate_unary_expression(source, std::move(*variable));
      if (machine) {
        ASSERT_TRUE(body.has_value()) << body.error().message;
        EXPECT_EQ(json_text(*body), *machine ? "true" : "false");
      } else {
        std::string error;
        expression::serialize_isolate_error(machine.error(), error);
        ASSERT_FALSE(body.has_value()) << json_text(*body);
        EXPECT_EQ(body.error().message, error);
      }
    }
  }
}

}  // namespace
}  // namespace qel::bindings
