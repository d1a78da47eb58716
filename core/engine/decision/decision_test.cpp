#include "core/engine/decision/decision.h"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <regex>
#include <stop_token>
#include <string>
#include <vector>

#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/test_support/threaded_loader.h"
#include "core/types/json/json_writer.h"

namespace qel::engine {
namespace {

using test::graph_text;
using test::text_of;
using test::value;
using types::TraceMode;

// The outcome's JSON text, with every duration text replaced by "T" so that rows can be exact.
std::string outcome_text(const EvaluationJson& outcome) {
  static const std::regex duration(R"re("[0-9]+\.[0-9](s|ms|µs|ns)")re");
  const std::string text = text_of(outcome ? *outcome : outcome.error());
  return (outcome ? "ok " : "error ") + std::regex_replace(text, duration, "\"T\"");
}

std::string evaluate(std::string_view document, std::string_view context,
                     EvaluationOptions options = {}) {
  const Decision decision = create_decision(DecisionEngine(), test::document(document));
  return outcome_text(test::run_to_end(evaluate_decision(decision, value(context), options)));
}

class Evaluation : public ::testing::Test {
 protected:
  test::EngineConfigGuard config_guard_;
};

const std::string in_out = graph_text({"in:input:In", "out:output:Out"}, {"in>out"});

// Options whose stop was requested before the evaluation began.
EvaluationOptions stopped() {
  std::stop_source stop;
  stop.request_stop();
  EvaluationOptions options;
  options.stop = stop.get_token();
  return options;
}

struct EvaluationCase {
  const char* title;
  std::string document;
  std::string context;
  EvaluationOptions options;
  bool nodes_in_context;
  std::string outcome;
};

class EvaluationRows : public Evaluation, public ::testing::WithParamInterface<EvaluationCase> {};

TEST_P(EvaluationRows, GivesTheJsonOfItsOutcome) {
  const EvaluationCase& row = GetParam();
  engine_config().set_nodes_in_context(row.nodes_in_context);
  EXPECT_EQ(evaluate(row.document, row.context, row.options), row.outcome) << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EvaluationRows,
    ::testing::Values(
        // The output node's input is the merge of its predecessors' outputs, where null deletes.
        EvaluationCase{"input to output", in_out, R"({"b":[1,{"c":2.50}],"a":null})", {}, false,
                       R"(ok {"performance":"T","result":{"b":[1,{"c":2.5}]}})"},
        EvaluationCase{"\"$nodes\" never reaches the result", in_out, R"({"a":1})", {}, true,
                       R"(ok {"performance":"T","result":{"a":1}})"},
        EvaluationCase{"an array context is the result", in_out, "[1,2]", {}, true,
                       R"(ok {"performance":"T","result":[1,2]})"},
        EvaluationCase{"a scalar context gives an empty result", in_out, "3", {}, false,
                       R"(ok {"performance":"T","result":{}})"},
        EvaluationCase{"input alone: a dead end that joins the result",
                       graph_text({"in:input"}, {}), R"({"a":1})", {}, false,
                       R"(ok {"performance":"T","result":{"a":1}})"},
        EvaluationCase{"traced: input node's input and output node's output are null", in_out,
                       R"({"a":1})", {TraceMode::Default, 5}, true,
                       R"(ok {"performance":"T","result":{"a":1},"trace":{)"
                       R"("in":{"id":"in","input":null,"name":"In","order":0,"output":{"a":1},"performance":"T","traceData":null},)"
                       R"("out":{"id":"out","input":{"a":1},"name":"Out","order":1,"output":null,"performance":"T","traceData":null}}})"},
        EvaluationCase{"max_depth 0 refuses the top level", in_out, "{}", {TraceMode::None, 0},
                       false, R"(error {"type":"DepthLimitExceeded"})"},
        EvaluationCase{"an invalid graph is reported before the depth",
                       graph_text({"out:output"}, {}), "{}", {TraceMode::None, 0}, false,
                       R"(error {"source":{"nodeCount":0,"type":"invalidInputCount"},"type":"InvalidGraph"})"},
        EvaluationCase{"two input nodes", graph_text({"a:input", "b:input"}, {}), "{}", {}, false,
                       R"(error {"source":{"nodeCount":2,"type":"invalidInputCount"},"type":"InvalidGraph"})"},
        EvaluationCase{"an edge to an unknown node", graph_text({"in:input"}, {"in>x"}), "{}",
                       {TraceMode::None, 0}, false,
                       R"(error {"source":{"nodeId":"x","type":"missingNode"},"type":"InvalidGraph"})"},
        EvaluationCase{"a cycle", graph_text({"in:input", "o:output"}, {"in>o", "o>o"}), "{}", {},
                       false, R"(error {"source":{"type":"cyclicGraph"},"type":"InvalidGraph"})"},
        EvaluationCase{"a stopped evaluation ends before its next node", in_out, "{}", stopped(),
                       false, R"(error {"nodeId":"in","source":"Evaluation stopped","type":"NodeError"})"},
        EvaluationCase{"a failing node fails the evaluation",
                       graph_text({"in:input", "x:custom:X", "out:output"}, {"in>x", "x>out"}),
                       "{}", {}, false,
                       R"(error {"nodeId":"x","source":"Custom node handler not provided","type":"NodeError"})"},
        EvaluationCase{"a failing node's trace holds every entry so far, its own included",
                       graph_text({"in:input:In", "x:custom:X", "out:output"}, {"in>x", "x>out"}),
                       R"({"a":1})", {TraceMode::Default, 5}, false,
                       R"(error {"nodeId":"x","source":"Custom node handler not provided","trace":{)"
                       R"("in":{"id":"in","input":null,"name":"In","order":0,"output":{"a":1},"performance":"T","traceData":null},)"
                       R"("x":{"id":"x","input":{"a":1},"name":"X","order":1,"output":null,"performance":"T","traceData":null}},"type":"NodeError"})"}));

TEST_F(Evaluation, TraceModes) {
  const EvaluationOptions string_mode{TraceMode::String, 5};
  const std::string string_trace = evaluate(in_out, R"({"a":1})", string_mode);
  EXPECT_NE(string_trace.find(R"("trace":"{\"in\":{\"input\":null,\"output\":{\"a\":1},\"name\":\"In\")"),
            std::string::npos)
      << string_trace;

  const std::string reference = evaluate(in_out, R"({"a":{"deep":1}})", {TraceMode::Reference, 5});
  EXPECT_NE(reference.find(R"("trace":{"$refs":)"), std::string::npos) << reference;
  const std::string reference_string =
      evaluate(in_out, R"({"a":{"deep":1}})", {TraceMode::ReferenceString, 5});
  EXPECT_NE(reference_string.find(R"("trace":"{\"$refs\":)"), std::string::npos)
      << reference_string;

  const std::string untraced = evaluate(in_out, R"({"a":1})", {TraceMode::None, 5});
  EXPECT_EQ(untraced.find("trace"), std::string::npos);
}

TEST_F(Evaluation, ValidateDecisionReportsGraphErrorsOnly) {
  struct Case {
    std::string document;
    std::string outcome;
  };
  const Case cases[] = {
      {in_out, "valid"},
      {graph_text({"in:input"}, {"in>nowhere"}), R"({"type":"missingNode","nodeId":"nowhere"})"},
      {graph_text({"a:input", "b:input"}, {}), R"({"type":"invalidInputCount","nodeCount":2})"},
      {graph_text({"in:input", "a:output"}, {"a>a"}), R"({"type":"cyclicGraph"})"},
      // Validation runs no node: a kind that would fail does not matter.
      {graph_text({"in:input", "x:function"}, {"in>x"}), "valid"},
  };
  for (const Case& row : cases) {
    const auto valid = validate_decision(create_decision(DecisionEngine(), test::document(row.document)));
    EXPECT_EQ(valid ? "valid" : valid.error().to_json_text(), row.outcome) << row.document;
  }
}

TEST_F(Evaluation, ByKeyThroughTheNoopLoader) {
  const auto outcome = test::run_to_end(evaluate_by_key(DecisionEngine(), "k/1", value("{}"), {}));
  EXPECT_EQ(outcome_text(outcome),
            R"(error "Loader failed internally on key k/1: Loader is no-op.")");
}

TEST_F(Evaluation, ByKeyThroughALoaderOnAnotherThread) {
  const auto shared = test::document(in_out);
  auto loader = std::make_shared<test::ThreadedLoader>(
      std::map<std::string, std::shared_ptr<const types::DecisionContent>>{
          {"found", shared}, {"same", shared}});
  const DecisionEngine engine(loader, nullptr);
  EXPECT_EQ(outcome_text(test::run_to_end(evaluate_by_key(engine, "found", value(R"({"x":1})"), {}))),
            R"(ok {"performance":"T","result":{"x":1}})");
  // One document under two keys: each evaluation has a decision of its own.
  EXPECT_EQ(outcome_text(test::run_to_end(evaluate_by_key(engine, "same", value(R"({"y":2})"), {}))),
            R"(ok {"performance":"T","result":{"y":2}})");
  EXPECT_EQ(outcome_text(test::run_to_end(evaluate_by_key(engine, "lost", value("{}"), {}))),
            R"(error "Loader did not find item with key lost")");
  EXPECT_EQ(loader->answered(), 3);
}

// While one evaluation waits for its loader, another on the same io_context runs to its end.
TEST_F(Evaluation, AWaitingEvaluationLeavesItsThreadToOthers) {
  auto loader = std::make_shared<test::ThreadedLoader>(
      std::map<std::string, std::shared_ptr<const types::DecisionContent>>{
          {"slow", test::document(in_out)}},
      /*gated=*/true);
  const DecisionEngine engine(loader, nullptr);
  const Decision quick = create_decision(engine, test::document(in_out));
  asio::io_context context;
  std::vector<std::string> finished;
  auto record = [&](std::string name) {
    return [&, name](std::exception_ptr, EvaluationJson outcome) {
      finished.push_back(name + " " + outcome_text(outcome));
      if (name == "quick") loader->open_gate();
    };
  };
  asio::co_spawn(context, evaluate_by_key(engine, "slow", value(R"({"s":1})"), {}), record("slow"));
  asio::co_spawn(context, evaluate_decision(quick, value(R"({"q":1})"), {}), record("quick"));
  context.run();
  EXPECT_EQ(finished, (std::vector<std::string>{
                          R"(quick ok {"performance":"T","result":{"q":1}})",
                          R"(slow ok {"performance":"T","result":{"s":1}})"}));
}

// Values built in code may nest deeper than any reader allows; evaluating them must not
// overflow the stack.
TEST_F(Evaluation, DeeplyNestedContext) {
  engine_config().set_nodes_in_context(true);
  types::Variable nested = types::variable_empty_object();
  for (int i = 0; i < 200'000; ++i) {
    types::VariableMap members;
    members.insert(types::shared_text("n"), std::move(nested));
    nested = types::variable_from_map(std::move(members));
  }
  const Decision decision = create_decision(DecisionEngine(), test::document(in_out));
  const EvaluationJson outcome =
      test::run_to_end(evaluate_decision(decision, std::move(nested), {TraceMode::Default, 5}));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_NE(outcome->as_object()->find("result"), nullptr);
}

// `a = [1]; a = [a, a]; …; a`: `levels` arrays built, 2^levels lists of one number written out.
std::string shared_doubling(int levels) {
  std::string source = "a = [1]";
  for (int level = 0; level < levels; ++level) source += "; a = [a, a]";
  return source + "; a";
}

// input → x0 → x1 → … → output, each x an expression node setting "v" to its value (x0 to
// `first`, the others to `rest`; no expression for an empty one), passing its input on.
std::string expression_chain(int count, std::string_view first, std::string_view rest) {
  std::string nodes = R"({"id":"in","name":"in","type":"inputNode","content":{}})";
  std::string edges;
  std::string previous = "in";
  for (int index = 0; index < count; ++index) {
    const std::string id = "x" + std::to_string(index);
    const std::string_view value = index == 0 ? first : rest;
    std::string expressions;
    if (!value.empty()) {
      types::append_json_string(expressions, value);
      expressions = R"({"id":"e","key":"v","value":)" + expressions + "}";
    }
    nodes += R"(,{"id":")" + id + R"(","name":")" + id +
             R"(","type":"expressionNode","content":{"passThrough":true,"expressions":[)" +
             expressions + "]}}";
    edges += R"({"id":")" + id + R"(","sourceId":")" + previous + R"(","targetId":")" + id + R"("},)";
    previous = id;
  }
  nodes += R"(,{"id":"out","name":"out","type":"outputNode","content":{}})";
  edges += R"({"id":"last","sourceId":")" + previous + R"(","targetId":"out"})";
  return R"({"nodes":[)" + nodes + R"(],"edges":[)" + edges + "]}";
}

// What an evaluation answers is written out in full, and values shared inside it are written
// out wherever they are held: a node whose output, or whose trace entry with the trace so far,
// would expand past its budget fails instead of exhausting time and memory.
TEST_F(Evaluation, OutcomesThatWouldExpandPastTheirBudgetFailAtTheNodeThatMadeThem) {
  engine_config().set_nodes_in_context(true);
  struct Case {
    const char* title;
    std::string document;
    TraceMode trace;
    const char* failing_node;  // none: the evaluation succeeds
  };
  const Case cases[] = {
      {"one value sharing a list twice at each of 40 levels",
       expression_chain(1, shared_doubling(40), ""), TraceMode::None, "x0"},
      {"every output holding \"$nodes\", which holds every output before it",
       expression_chain(40, "$nodes", "$nodes"), TraceMode::None, "x19"},
      {"the same chain, short", expression_chain(8, "$nodes", "$nodes"), TraceMode::None, nullptr},
      {"each output fits, untraced", expression_chain(6, shared_doubling(19), ""), TraceMode::None,
       nullptr},
      {"each output fits, the trace of them all does not",
       expression_chain(6, shared_doubling(19), ""), TraceMode::Reference, "x5"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.title);
    const Decision decision = create_decision(DecisionEngine(), test::document(row.document));
    // Read in place: the trace a failure carries is as large as its budget allows.
    const EvaluationJson outcome =
        test::run_to_end(evaluate_decision(decision, value("{}"), {row.trace, 5}));
    if (row.failing_node == nullptr) {
      EXPECT_TRUE(outcome.has_value());
      continue;
    }
    ASSERT_FALSE(outcome.has_value());
    const types::JsonObject& error = *outcome.error().as_object();
    EXPECT_EQ(text_of(*error.find("nodeId")), std::string("\"") + row.failing_node + "\"");
    EXPECT_EQ(text_of(*error.find("source")), R"("Result too large to convert")");
  }
}

TEST(EngineConfig, OverrideChangesOnlyWhatIsGiven) {
  test::EngineConfigGuard guard;
  engine_config().set_function_timeout_millis(5000);
  engine_config().set_nodes_in_context(true);
  override_engine_config(EngineConfigOverride{std::nullopt, std::nullopt, false});
  EXPECT_FALSE(engine_config().http_auth());
  EXPECT_EQ(engine_config().function_timeout_millis(), 5000u);
  EXPECT_TRUE(engine_config().nodes_in_context());
  override_engine_config(EngineConfigOverride{false, 70, std::nullopt});
  EXPECT_FALSE(engine_config().nodes_in_context());
  EXPECT_EQ(engine_config().function_timeout_millis(), 70u);
  EXPECT_FALSE(engine_config().http_auth());
}

}  // namespace
}  // namespace qel::engine
