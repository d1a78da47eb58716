#include "core/engine/nodes/node_context.h"

#include <gtest/gtest.h>

#include "core/engine/extensions/graph_config.h"
#include "core/engine/nodes/dispatch_node.h"
#include "core/engine/test_support/engine_test_support.h"
#include "core/engine/walk/walk_extensions.h"
#include "core/expression/isolate/isolate.h"

namespace qel::engine {
namespace {

using test::value;
using types::Variable;

std::string text(const Variable& v) { return test::variable_text(v); }

types::DecisionNode node_of(types::DecisionNodeKind kind) {
  return types::DecisionNode{types::SharedString("id"), types::SharedString("name"), std::move(kind)};
}

DecisionGraphConfig config_of(bool trace) {
  return DecisionGraphConfig{default_node_extensions(), nullptr, 3, 7, trace};
}

// The time limit is read when the context is built: a change reaches the nodes that start
// after it, also within a running evaluation.
TEST(NodeContext, TakesTheTimeLimitAsItIsWhenBuilt) {
  test::EngineConfigGuard guard;
  engine_config().set_function_timeout_millis(1234);
  const NodeContext context = new_node_context(config_of(true), node_of(types::InputNodeContent{}), value("[1]"));
  engine_config().set_function_timeout_millis(1);
  EXPECT_EQ(context.config.function_timeout_millis, 1234u);
  EXPECT_EQ(new_node_context(config_of(true), node_of(types::InputNodeContent{}), Variable())
                .config.function_timeout_millis,
            1u);
}

TEST(NodeContext, ResultsCarryTraceDataOnlyWhenTracing) {
  for (const bool trace : {false, true}) {
    NodeContext context = new_node_context(config_of(trace), node_of(types::InputNodeContent{}), Variable());
    const NodeResult success = node_success(context, value("1"));
    ASSERT_TRUE(success);
    EXPECT_EQ(success->trace_data.has_value(), trace);
    const NodeError failure = node_error(context, "bad");
    EXPECT_EQ(failure.node_id.view(), "id");
    EXPECT_EQ(failure.source.display(), "bad");
    EXPECT_EQ(failure.trace.has_value(), trace);
    if (trace) {
      // The trace data as it is when the result is made.
      context.trace_data = value(R"({"t":1})");
      EXPECT_EQ(text(*node_success(context, Variable())->trace_data), R"({"t":1})");
      EXPECT_EQ(text(*node_error(context, "x").trace), R"({"t":1})");
    }
  }
}

TEST(NodeContext, ExpressionFailuresBecomeNodeErrors) {
  const NodeContext context = new_node_context(config_of(false), node_of(types::InputNodeContent{}), Variable());
  expression::Isolate isolate;
  auto failed = node_error_from_expression(context, isolate.run_standard("1 +"));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().source.display().starts_with("Failed to evaluate expression: ")) << failed.error().source.display();
  auto worked = node_error_from_expression(context, isolate.run_standard("1 + 2"));
  ASSERT_TRUE(worked);
  EXPECT_EQ(text(*worked), "3");
}

// A typed context starts with a fresh slot of its kind's starting value and shares the rest.
TEST(NodeContext, TypedContextsTraceIndependently) {
  NodeContext context = new_node_context(config_of(true), node_of(types::InputNodeContent{}), value("[1]"));
  context.trace_data = value("5");
  auto content = std::make_shared<const types::InputNodeContent>();
  const auto typed = make_typed_context(context, content);
  ASSERT_TRUE(typed.trace_data);
  EXPECT_TRUE(typed.trace_data->is_null());
  EXPECT_EQ(typed.input.as_array()->get(), context.input.as_array()->get());
  EXPECT_EQ(typed.content, content);
  const NodeContext untraced = new_node_context(config_of(false), node_of(types::InputNodeContent{}), Variable());
  EXPECT_FALSE(make_typed_context(untraced, content).trace_data);
}

// The input node sees the evaluation's input itself, not what the walk assembled.
TEST(DispatchNode, InputNodePassesTheEvaluationInputOn) {
  const Variable evaluation_input = value(R"({"e":1})");
  auto input_node = std::make_shared<const types::DecisionNode>(node_of(types::InputNodeContent{}));
  NodeContext context = new_node_context(config_of(true), *input_node, value(R"({"assembled":1})"));
  NodeRun run = dispatch_node(input_node, std::move(context), evaluation_input, value("{}"),
                              nullptr, 0);
  ASSERT_TRUE(run.is_ready());
  NodeResult result = std::move(run).take_ready();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->output.as_object()->get(), evaluation_input.as_object()->get());
  ASSERT_TRUE(result->trace_data);
  EXPECT_TRUE(result->trace_data->is_null());
}

// A switch reaches the dispatch only once decided: it passes its plain input on, without trace
// data, even when the evaluation traces.
TEST(DispatchNode, DecidedSwitchPassesItsPlainInputOn) {
  auto node = std::make_shared<const types::DecisionNode>(node_of(types::SwitchNodeContent{}));
  const Variable plain = value(R"({"p":1})");
  NodeRun run = dispatch_node(node, new_node_context(config_of(true), *node, value(R"({"x":1})")),
                              Variable(), plain, nullptr, 0);
  ASSERT_TRUE(run.is_ready());
  const NodeResult result = std::move(run).take_ready();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->output.as_object()->get(), plain.as_object()->get());
  EXPECT_FALSE(result->trace_data);
}

}  // namespace
}  // namespace qel::engine
