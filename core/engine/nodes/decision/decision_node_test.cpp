#include "core/engine/nodes/decision/decision_node.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/engine/test_support/node_kinds_support.h"

namespace qel::engine {
namespace {

using test::document_json;
using test::input_node;
using test::node_json;
using test::output_node;
using test::setter;

std::string decision_node(std::string_view id, std::string_view key,
                          std::string_view attributes = "") {
  return node_json(id, "decisionNode",
                   R"({"key":")" + std::string(key) + "\"" + std::string(attributes) + "}");
}


// in → d (decision `key`) → out.
std::string calling(std::string_view key, std::string_view attributes = "") {
  return test::through_node("d", decision_node("d", key, attributes));
}

class DecisionNodeTest : public ::testing::Test {
 protected:
  test::Outcome evaluate(std::string_view document, std::string_view context, bool traced = false,
                         std::uint8_t max_depth = 5) {
    return test::evaluate_with(DecisionEngine(loader_, nullptr), document, context, traced,
                               max_depth);
  }

  std::shared_ptr<test::MemoryLoader> loader_ = std::make_shared<test::MemoryLoader>();
};

TEST_F(DecisionNodeTest, TheNestedResultIsTheOutputAndItsTraceTheTraceData) {
  loader_->add("double", test::through_node("x", setter("x", "v", "a * 2")));
  const test::Outcome traced = evaluate(calling("double"), R"({"a":2})", true);
  ASSERT_TRUE(traced.ok) << test::text_of(traced.json);
  EXPECT_EQ(traced.result(), R"({"v":4})");
  EXPECT_EQ(traced.at("trace/d/traceData/x/output"), R"({"v":4})");
  EXPECT_EQ(traced.at("trace/d/traceData/in/order"), "0");
  const test::Outcome untraced = evaluate(calling("double"), R"({"a":2})");
  EXPECT_EQ(untraced.result(), R"({"v":4})");
  EXPECT_EQ(untraced.at("trace"), "<none>");
}

struct FailureCase {
  const char* title;
  std::string nested;  // the document under "child"; none when empty
  std::string source;
  std::string trace_data;
};

class DecisionNodeFailures : public DecisionNodeTest,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DecisionNodeFailures, ReportTheInnermostMessageAsTheirOwn) {
  const FailureCase& row = GetParam();
  if (!row.nested.empty()) loader_->add("child", row.nested);
  const test::Outcome outcome = evaluate(calling("child"), "{}", true);
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.at("nodeId"), R"("d")") << row.title;
  EXPECT_EQ(outcome.source(), row.source) << row.title;
  static const std::regex duration(R"re("[0-9]+\.[0-9](s|ms|µs|ns)")re");
  EXPECT_EQ(std::regex_replace(outcome.at("trace/d/traceData"), duration, "\"T\""),
            row.trace_data)
      << row.title;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DecisionNodeFailures,
    ::testing::Values(
        FailureCase{"an unknown key", "", R"("Loader did not find item with key child")", "null"},
        FailureCase{"an edge to an unknown node", document_json({input_node()}, {"in>nowhere"}),
                    R"("Missing node")", "null"},
        FailureCase{"an invalid nested graph", document_json({output_node()}, {}),
                    R"("Invalid graph")", "null"},
        FailureCase{"a nested node fails",
                    test::through_node("x", setter("x", "v", "1 +")),
                    R"("Failed to evaluate expression: \"1 +\"")",
                    R"({"in":{"id":"in","input":null,"name":"in","order":0,"output":{},"performance":"T","traceData":null},)"
                    R"("x":{"id":"x","input":{},"name":"x","order":1,"output":null,"performance":"T","traceData":{}}})"}));

TEST_F(DecisionNodeTest, ADecisionThatLoadsItselfEndsAtTheDepthLimit) {
  loader_->add("self", calling("self"));
  const test::Outcome outcome = evaluate(calling("self"), "{}");
  ASSERT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.source(), R"("Depth limit exceeded")");
  EXPECT_EQ(outcome.at("nodeId"), R"("d")");
  EXPECT_EQ(loader_->loads(), 5);
  // The deepest depth a document allows: 255 levels, then the same error.
  EXPECT_EQ(evaluate(calling("self"), "{}", false, 255).source(), R"("Depth limit exceeded")");
}

TEST_F(DecisionNodeTest, FourNestedLevelsRunUnderMaxDepthFive) {
  loader_->add("l1", calling("l2"));
  loader_->add("l2", calling("l3"));
  loader_->add("l3", calling("l4"));
  loader_->add("l4", test::through_node("x", setter("x", "deep", "true")));
  EXPECT_EQ(evaluate(calling("l1"), "{}").result(), R"({"deep":true})");
  loader_->add("l4", calling("l5"));
  loader_->add("l5", document_json({input_node(), output_node()}, {"in>out"}));
  EXPECT_EQ(evaluate(calling("l1"), "{}").source(), R"("Depth limit exceeded")");
}

// A loader that gives out its documents in turn, so that a kept graph shows.
class SequenceLoader final : public Loader {
 public:
  explicit SequenceLoader(std::vector<std::string> documents) {
    for (const auto& text : documents) documents_.push_back(test::document(text));
  }
  int loads() const noexcept { return next_; }
  void debug(std::string& out) const override { out += "SequenceLoader"; }
  asio::awaitable<LoadResult> load(std::string_view) override {
    co_return documents_[static_cast<std::size_t>(next_++) % documents_.size()];
  }

 private:
  std::vector<std::shared_ptr<const types::DecisionContent>> documents_;
  int next_ = 0;
};

TEST(DecisionNodeLoop, LoadsPerElementBuildsOnceAndEachElementSeesTheUnprunedGraph) {
  // A switch inside the nested decision: big for v > 1, small otherwise.
  const std::string sizing = document_json(
      {input_node(),
       node_json("s", "switchNode",
                 R"({"hitPolicy":"first","statements":[{"id":"A","condition":"v > 1"},{"id":"B","condition":""}]})"),
       setter("big", "r", "'big'"), setter("small", "r", "'small'")},
      {"in>s", "s>big#A", "s>small#B"});
  const std::string other = document_json({input_node(), setter("x", "r", "'other'")}, {"in>x"});
  auto loader = std::make_shared<SequenceLoader>(std::vector<std::string>{sizing, other});
  const test::Outcome outcome = test::evaluate_with(
      DecisionEngine(loader, nullptr),
      calling("sizing", R"(,"inputField":"items","executionMode":"loop","outputPath":"sizes")"),
      R"({"items":[{"v":5},{"v":0},{"v":7}]})");
  EXPECT_EQ(outcome.result(), R"({"sizes":[{"r":"big"},{"r":"small"},{"r":"big"}]})");
  EXPECT_EQ(loader->loads(), 3);
}

}  // namespace
}  // namespace qel::engine
