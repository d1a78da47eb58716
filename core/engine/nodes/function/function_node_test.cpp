#include "core/engine/nodes/function/function_node.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::node_json;

// Records the version context it was handed; version 2 fails when the script says "fail".
class FakeRunner final : public FunctionNodeRunner {
 public:
  std::string seen;

  asio::awaitable<NodeResult> function_node_v1_handle(FunctionV1Context context) override {
    seen = "v1 " + describe(context) + " " + std::string(context.content->view());
    co_return node_success(context, test::value(R"({"version":1})"));
  }

  asio::awaitable<NodeResult> function_node_v2_handle(FunctionV2Context context) override {
    seen = "v2 " + describe(context) + " " + std::string(context.content->source.view()) +
           (context.content->omit_nodes ? " omit" : " keep");
    if (context.trace_data) context.trace_data->entries.push_back({{"\"hi\"", "2"}, 3});
    if (context.content->source.view() == "fail") {
      co_return std::unexpected(node_error_with_trace(context, FunctionNodeError(FunctionNodeError::Caught{"boom"})));
    }
    co_return node_success(context, test::value(R"({"version":2})"));
  }

 private:
  template <class Context>
  static std::string describe(const Context& context) {
    std::string slot = "untraced";
    if (context.trace_data) slot = trace_data_to_variable(*context.trace_data).is_object() ? "traced" : "?";
    return std::string(context.node_id.view()) + " " + std::string(context.node_name.view()) + " " +
           test::variable_text(context.input) + " " + slot + " " +
           std::to_string(context.config.function_timeout_millis) + " " +
           std::to_string(context.iteration);
  }
};

class FunctionNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_config().set_nodes_in_context(false);
    engine_config().set_function_timeout_millis(50);
    register_function_node_runner(runner_);
  }
  void TearDown() override { register_function_node_runner(nullptr); }

  test::Outcome evaluate(std::string_view content, bool traced) {
    const std::string doc = test::through_node("f", node_json("f", "functionNode", content, "F"));
    return test::evaluate(doc, R"({"a":1})", traced);
  }

  test::EngineConfigGuard guard_;
  std::shared_ptr<FakeRunner> runner_ = std::make_shared<FakeRunner>();
};

TEST_F(FunctionNodeTest, AStringIsVersionOne) {
  const test::Outcome outcome = evaluate(R"("return input")", true);
  EXPECT_EQ(outcome.result(), R"({"version":1})");
  EXPECT_EQ(runner_->seen, R"(v1 f F {"a":1} traced 50 0 return input)");
}

TEST_F(FunctionNodeTest, AnObjectOrArrayIsVersionTwo) {
  EXPECT_EQ(evaluate(R"({"source":"s2"})", false).result(), R"({"version":2})");
  EXPECT_EQ(runner_->seen, R"(v2 f F {"a":1} untraced 50 0 s2 keep)");
  const test::Outcome traced = evaluate(R"(["s3",true])", true);
  EXPECT_EQ(runner_->seen, R"(v2 f F {"a":1} traced 50 0 s3 omit)");
  EXPECT_EQ(traced.at("trace/f/traceData"), R"({"log":[{"lines":["\"hi\"","2"],"msSinceRun":3}]})");
}

TEST_F(FunctionNodeTest, AFailingVersionTwoNodeCarriesItsConsoleLog) {
  const test::Outcome outcome = evaluate(R"({"source":"fail"})", true);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.source(), R"("boom")");
  EXPECT_EQ(outcome.at("trace/f/traceData"), R"({"log":[{"lines":["\"hi\"","2"],"msSinceRun":3}]})");
}

TEST_F(FunctionNodeTest, WithoutARegisteredEngineFunctionNodesFail) {
  register_function_node_runner(nullptr);
  for (const char* content : {R"("return 1")", R"({"source":"x"})"}) {
    const test::Outcome outcome = evaluate(content, false);
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.source(), "\"" + std::string(no_function_node_runner_text) + "\"");
    EXPECT_EQ(outcome.at("nodeId"), R"("f")");
  }
}

TEST(FunctionNodeRecords, ErrorsAndLogs) {
  EXPECT_EQ(FunctionNodeError(FunctionNodeError::Caught{"m"}).display(), "m");
  EXPECT_EQ(FunctionNodeError(FunctionNodeError::Runtime{"r"}).debug(), R"(Runtime("r"))");
  EXPECT_EQ(FunctionNodeError(FunctionNodeError::Caught{"m"}).debug(), R"(Caught("m"))");
  EXPECT_EQ(test::variable_text(console_logs_to_variable({})), R"({"log":[]})");
  EXPECT_EQ(test::variable_text(trace_data_to_variable(FunctionV1Logs{{test::json("[1]")}})),
            R"({"log":[[1]]})");
}

}  // namespace
}  // namespace qel::engine
