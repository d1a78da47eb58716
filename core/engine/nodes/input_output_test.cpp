// Input and output nodes: their input passed on unchanged, checked against the node's JSON
// Schema when it has one, with compiled schemas kept in the evaluation's validator cache.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/engine/decision/decision.h"
#include "core/engine/walk/decision_graph.h"
#include "core/engine/nodes/input/input_node.h"
#include "core/engine/nodes/output/output_node.h"
#include "core/engine/schema/validator_cache.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/walk/walk_extensions.h"

namespace qel::engine {
namespace {

using test::value;
using types::Variable;

// The input node's context for `input`, with the schema (JSON text) when given.
InputNodeContext input_context(std::optional<std::string_view> schema, Variable input,
                               bool trace = false, NodeExtensions extensions = default_node_extensions()) {
  types::InputNodeContent content;
  if (schema) content.schema = types::SharedJson(test::json(*schema));
  const types::DecisionNode node{types::SharedString("in-id"), types::SharedString("In"), content};
  DecisionGraphConfig config{std::move(extensions), nullptr, 0, 5, trace};
  return make_typed_context(new_node_context(config, node, std::move(input)),
                            std::make_shared<const types::InputNodeContent>(content));
}

// "ok <output>" or "error <source text>".
std::string outcome(const NodeResult& result) {
  return result ? "ok " + test::variable_text(result->output) : "error " + result.error().source.display();
}

TEST(InputOutputNode, WithoutSchemaTheInputPassesUnchanged) {
  for (const char* input : {"null", "3", R"("text")", "[1,[2]]", R"({"a":{"b":null}})"}) {
    const Variable given = value(input);
    const NodeResult result = input_node_handle(input_context(std::nullopt, given));
    ASSERT_TRUE(result) << input;
    EXPECT_EQ(test::variable_text(result->output), input);
    if (const auto* object = given.as_object()) {
      EXPECT_EQ(result->output.as_object()->get(), object->get()) << "shared, not copied";
    }
  }
}

struct SchemaCase {
  const char* title;
  const char* schema;
  const char* input;
  std::string outcome;  // "ok <output>", or "error " and the start of the source text
};

class SchemaCheck : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaCheck, PassesOrFailsTheNode) {
  const SchemaCase& row = GetParam();
  for (const bool output_kind : {false, true}) {
    const Variable input = value(row.input);
    NodeResult result = input_node_handle(input_context(row.schema, input));
    if (output_kind) {
      InputNodeContext context = input_context(row.schema, input);
      result = output_node_handle(OutputNodeContext{
          {static_cast<const NodeContextFields&>(context)}, context.trace_data,
          std::make_shared<const types::OutputNodeContent>(
              types::OutputNodeContent{context.content->schema})});
    }
    EXPECT_TRUE(outcome(result).starts_with(row.outcome))
        << row.title << (output_kind ? " (output node)" : "") << ": " << outcome(result);
    if (!result) {
      EXPECT_EQ(result.error().node_id.view(), "in-id");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SchemaCheck,
    ::testing::Values(
        SchemaCase{"valid input", R"({"type":"object","required":["a"]})", R"({"a":1.50})",
                   R"(ok {"a":1.5})"},
        SchemaCase{"missing required property: at the root", R"({"type":"object","required":["a"]})",
                   R"({"b":1})", "error : "},
        SchemaCase{"nested failure: its JSON Pointer",
                   R"({"properties":{"items":{"items":{"properties":{"price":{"type":"number"}}}}}})",
                   R"({"items":[{"price":1},{"price":2},{"price":"x"}]})", "error /items/2/price: "},
        SchemaCase{"escaped pointer segments", R"({"properties":{"a/b~c":{"type":"string"}}})",
                   R"({"a/b~c":1})", "error /a~1b~0c: "},
        SchemaCase{"exact numbers are checked as written", R"({"multipleOf":0.01})", "0.30",
                   "ok 0.3"},
        SchemaCase{"another draft named in $schema is still draft 7",
                   R"({"$schema":"http://json-schema.org/draft-04/schema#","exclusiveMinimum":5})",
                   "5", "error : "},
        SchemaCase{"true accepts everything", "true", R"({"x":[1]})", R"(ok {"x":[1]})"},
        SchemaCase{"false rejects at the root", "false", "1", "error : "},
        SchemaCase{"a schema that is not one fails to compile", R"({"type":12})", "{}", "error "},
        SchemaCase{"a number as schema fails to compile", "12", "{}", "error "}));

TEST(InputOutputNode, CompileFailuresAreNotKept) {
  const NodeExtensions extensions = default_node_extensions();
  const std::string first = outcome(input_node_handle(input_context(R"({"type":12})", Variable(), false, extensions)));
  const std::string again = outcome(input_node_handle(input_context(R"({"type":12})", Variable(), false, extensions)));
  EXPECT_TRUE(first.starts_with("error ")) << first;
  EXPECT_EQ(first, again);
  EXPECT_EQ(extensions.validator_cache->get_or_create().size(), 0u);
}

TEST(InputOutputNode, TraceDataIsNullWhenTracingAndNoneOtherwise) {
  for (const bool trace : {false, true}) {
    const NodeResult passed = input_node_handle(input_context(std::nullopt, value("1"), trace));
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->trace_data.has_value(), trace);
    if (trace) {
      EXPECT_TRUE(passed->trace_data->is_null());
    }
    const NodeResult failed = input_node_handle(input_context("false", value("1"), trace));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().trace.has_value(), trace);
  }
}

// The evaluation's cell is filled on first use; later checks reuse its cache, and a node of the
// same id and name but another schema (a nested decision's) is checked against its own schema.
TEST(InputOutputNode, OneCachePerEvaluationEachSchemaItsOwn) {
  const NodeExtensions extensions = default_node_extensions();
  EXPECT_FALSE(extensions.validator_cache->holds_cache());
  EXPECT_TRUE(input_node_handle(input_context(R"({"type":"number"})", value("1"), false, extensions)));
  ASSERT_TRUE(extensions.validator_cache->holds_cache());
  EXPECT_TRUE(input_node_handle(input_context(R"({"type":"number"})", value("2"), false, extensions)));
  EXPECT_EQ(extensions.validator_cache->get_or_create().size(), 1u);
  EXPECT_FALSE(input_node_handle(input_context(R"({"type":"string"})", value("3"), false, extensions)));
  EXPECT_TRUE(input_node_handle(input_context(R"({"type":"string"})", value(R"("s")"), false, extensions)));
  EXPECT_FALSE(input_node_handle(input_context(R"({"type":"number"})", value(R"("s")"), false, extensions)));
}

class SchemaEvaluation : public ::testing::Test {
 protected:
  test::EngineConfigGuard config_guard_;
};

// With node outputs in context, the output node's input carries "$nodes", which a schema that
// forbids further members rejects.
TEST_F(SchemaEvaluation, OutputSchemaSeesNodesMember) {
  const std::string document = test::graph_text(
      {"in:input", R"(out:output:Out:{"schema":{"type":"object","additionalProperties":false,"properties":{"a":{}}}})"},
      {"in>out"});
  for (const bool nodes_in_context : {false, true}) {
    engine_config().set_nodes_in_context(nodes_in_context);
    const Decision decision = create_decision(DecisionEngine(), test::document(document));
    const EvaluationJson outcome = test::run_to_end(evaluate_decision(decision, value(R"({"a":1})"), {}));
    EXPECT_EQ(outcome.has_value(), !nodes_in_context) << test::text_of(outcome ? *outcome : outcome.error());
    if (!outcome) {
      EXPECT_TRUE(test::text_of(outcome.error()).starts_with(R"({"nodeId":"out","source":": )"))
          << test::text_of(outcome.error());
    }
  }
}

// Evaluations of one decision share its compiled schemas: run on several threads at once, each
// schema is compiled once (more only when evaluations miss it at the same moment), and every
// evaluation validates correctly.
TEST_F(SchemaEvaluation, ConcurrentEvaluationsShareTheDecisionsCache) {
  const std::string document = test::graph_text(
      {R"(in:input:In:{"schema":{"type":"object","required":["n"]}})",
       R"(out:output:Out:{"schema":{"properties":{"n":{"minimum":0}}}})"},
      {"in>out"});
  const Decision decision = create_decision(DecisionEngine(), test::document(document));
  std::atomic<int> correct{0};
  std::vector<std::thread> workers;
  constexpr int threads = 4;
  constexpr int runs = 25;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < runs; ++i) {
        const int n = (t + i) % 3 - 1;  // -1, 0 or 1: the output schema refuses -1
        const EvaluationJson outcome = test::run_to_end(
            evaluate_decision(decision, value(R"({"n":)" + std::to_string(n) + "}"), {}));
        if (outcome.has_value() == (n >= 0)) ++correct;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(correct.load(), threads * runs);
  EXPECT_EQ(decision.validator_cache()->size(), 2u);
}

}  // namespace
}  // namespace qel::engine
