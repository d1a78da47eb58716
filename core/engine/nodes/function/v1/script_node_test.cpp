#include "core/engine/nodes/function/v1/script_node.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/nodes/function/v2/javascript_runner.h"
#include "core/engine/test_support/node_kinds_support.h"
#include "core/types/limits.h"

namespace qel::engine {
namespace {

class ScriptNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_config().set_nodes_in_context(false);
    register_javascript_function_nodes();
  }
  void TearDown() override { register_function_node_runner(nullptr); }

  static test::Outcome run(std::string_view script, bool traced = false,
                           std::string_view input = R"({"a":1})") {
    const std::string doc = test::document_json(
        {test::input_node(), test::node_json("f", "functionNode", test::json_string(script)),
         test::output_node()},
        {"in>f", "f>out"});
    return test::evaluate(doc, input, traced);
  }

  test::EngineConfigGuard guard_;
};

struct ScriptCase {
  const char* name;
  const char* script;
  const char* output;        // the node's output JSON when it succeeds
  const char* error_part;  // a part of the error's JSON text when it fails
};

const ScriptCase script_cases[] = {
    {"FieldPlusOne", "function handler(input) { return { v: input.a + 1 }; }", R"({"v":2})", nullptr},
    {"ExactDecimalFromJson", "function handler() { return { v: 0.1 + 0.2 }; }",
     R"({"v":0.30000000000000004})", nullptr},
    {"Libraries",
     "function handler(input, { dayjs, moment, Big, env }) { return { y: dayjs('2024-03-04').year(), "
     "same: moment === dayjs, sum: new Big('0.1').plus('0.2').toString(), env }; }",
     R"({"env":{},"same":true,"sum":"0.3","y":2024})", nullptr},
    {"AsyncAnswersEmpty", "async function handler() { return 1; }", "{}", nullptr},
    {"NoReturn", "function handler() {}", nullptr, R"("Failed to parse function result")"},
    {"MissingHandler", "const x = 1;", nullptr, R"(\"message\":\"handler is not defined\")"},
    {"TrailingComment", "function handler() { return {}; } // done", nullptr, R"("null")"},
    {"StrictTopLevel", "undeclared = 1; function handler() { return {}; }", nullptr,
     R"(\"message\":\"undeclared is not defined\")"},
    {"ThrowsString", "function handler() { throw 'boom'; }", nullptr, R"("\"boom\"")"},
};

TEST_F(ScriptNodeTest, Scripts) {
  for (const ScriptCase& row : script_cases) {
    SCOPED_TRACE(row.name);
    const test::Outcome outcome = run(row.script, true);
    if (row.output != nullptr) {
      ASSERT_TRUE(outcome.ok) << outcome.at("source");
      EXPECT_EQ(outcome.at("trace/f/output"), row.output);
    } else {
      ASSERT_FALSE(outcome.ok) << outcome.result();
      EXPECT_NE(outcome.source().find(row.error_part), std::string::npos) << outcome.source();
      EXPECT_EQ(outcome.at("trace/f/traceData"), R"({"log":[]})");
    }
  }
}

TEST_F(ScriptNodeTest, LogEntriesBecomeTheTrace) {
  const test::Outcome outcome = run(
      "function handler() { console.log('x', 2); const c = {}; c.c = c; console.log(c, undefined); "
      "return {}; }",
      true);
  ASSERT_TRUE(outcome.ok) << outcome.at("source");
  const std::string log = outcome.at("trace/f/traceData/log");
  EXPECT_NE(log.find(R"("lines":["\"x\"","2"])"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("lines":["\"failed to parse logging line\""])"), std::string::npos) << log;

  const test::Outcome untraced = run("function handler() { console.log(1); return {}; }");
  ASSERT_TRUE(untraced.ok);
  EXPECT_EQ(untraced.at("trace"), "<none>");
}

TEST_F(ScriptNodeTest, TheFixedLimitInterruptsLoops) {
  for (const char* script : {
           "function handler() { for (;;) {} }",
           // Backtracking that would run for hours.
           "function handler() { return { v: /^(a+)+$/.test('a'.repeat(40) + 'b') }; }",
       }) {
    SCOPED_TRACE(script);
    const test::Outcome outcome = run(script);
    ASSERT_FALSE(outcome.ok);
    EXPECT_NE(outcome.source().find(R"(\"message\":\"interrupted\")"), std::string::npos)
        << outcome.source();
  }
}

// Written into the script as a literal, the key would set the prototype; it is an own property.
TEST_F(ScriptNodeTest, TheInputsProtoKeyIsAnOwnProperty) {
  const test::Outcome outcome = run(
      "function handler(input) { return { admin: input.isAdmin === undefined, keys: Object.keys(input), "
      "plain: Object.getPrototypeOf(input) === Object.prototype, own: input['__proto__'], "
      "nested: Object.keys(input.b) }; }",
      false, R"({"__proto__":{"isAdmin":true},"b":{"__proto__":null}})");
  ASSERT_TRUE(outcome.ok) << outcome.at("source");
  EXPECT_EQ(outcome.result(),
            R"({"admin":true,"keys":["__proto__","b"],"nested":["__proto__"],"own":{"isAdmin":true},"plain":true})");
}

TEST_F(ScriptNodeTest, LongErrorTextsAreCut) {
  const test::Outcome outcome = run("function handler() { throw 'x'.repeat(1 << 20); }");
  ASSERT_FALSE(outcome.ok);
  const std::string text = outcome.source();
  EXPECT_LT(text.size(), types::limits::max_function_error_bytes + 100);
  EXPECT_EQ(text.substr(0, 6), R"("\"xxx)");
  EXPECT_NE(text.find("xxx... (error text cut at 65536 of 1048578 bytes)"), std::string::npos);
}

}  // namespace
}  // namespace qel::engine
