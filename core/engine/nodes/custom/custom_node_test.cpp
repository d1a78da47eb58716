#include "core/engine/nodes/custom/custom_node.h"

#include <gtest/gtest.h>

#include <string>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::node_json;

// Records what it was handed and answers with a fixed output and trace data, or fails.
class RecordingAdapter final : public CustomNodeAdapter {
 public:
  std::string seen;
  bool fail = false;

  void debug(std::string& out) const override { out += "RecordingAdapter"; }
  asio::awaitable<NodeResult> handle(CustomNodeRequest request) override {
    seen = test::variable_text(request.input) + " " + std::string(request.node.id.view()) + " " +
           std::string(request.node.name.view()) + " " + std::string(request.node.kind.view()) +
           " " + test::text_of(*request.node.config);
    if (fail) {
      co_return std::unexpected(
          NodeError{request.node.id, BoxedError::message("adapter says no"), test::value("[1]")});
    }
    co_return NodeResponse{test::value(R"({"from":"adapter","$nodes":{"kept":1}})"),
                           test::value(R"({"t":1})")};
  }
};

class CustomNodeTest : public ::testing::Test {
 protected:
  test::Outcome evaluate(std::string_view context, bool traced) {
    const std::string doc = test::through_node(
        "c", node_json("c", "customNode",
                       R"({"kind":"pricing","config":{"rate":[1,2.50],"on":true}})", "C"));
    return test::evaluate_with(DecisionEngine(nullptr, adapter_), doc, context, traced);
  }

  test::EngineConfigGuard guard_;
  std::shared_ptr<RecordingAdapter> adapter_ = std::make_shared<RecordingAdapter>();
};

TEST_F(CustomNodeTest, TheAdapterGetsTheNodeAndItsAnswerIsTheResult) {
  engine_config().set_nodes_in_context(false);
  const test::Outcome outcome = evaluate(R"({"a":1})", true);
  ASSERT_TRUE(outcome.ok) << test::text_of(outcome.json);
  EXPECT_EQ(adapter_->seen, R"({"a":1} c C pricing {"on":true,"rate":[1,2.50]})");
  EXPECT_EQ(outcome.result(), R"({"from":"adapter"})");
  EXPECT_EQ(outcome.at("trace/c/traceData"), R"({"t":1})");
}

TEST_F(CustomNodeTest, TheRequestCarriesNodesWhenTheWalkAddsThem) {
  engine_config().set_nodes_in_context(true);
  evaluate(R"({"a":1})", false);
  EXPECT_EQ(adapter_->seen, R"({"a":1,"$nodes":{"in":{"a":1}}} c C pricing {"on":true,"rate":[1,2.50]})");
}

TEST_F(CustomNodeTest, TheAdaptersErrorIsTheNodesError) {
  adapter_->fail = true;
  const test::Outcome outcome = evaluate("{}", true);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.source(), R"("adapter says no")");
  EXPECT_EQ(outcome.at("trace/c/traceData"), "[1]");
}

}  // namespace
}  // namespace qel::engine
