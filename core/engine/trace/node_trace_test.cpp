#include "core/engine/trace/node_trace.h"

#include <gtest/gtest.h>

#include "core/engine/test_support/engine_test_support.h"
#include "core/types/variable/dotted_path.h"
#include "core/types/variable/trace_mode.h"

namespace qel::engine {
namespace {

using test::value;
using types::Variable;

types::DecisionNode node_of(std::string_view id, types::DecisionNodeKind kind) {
  return types::DecisionNode{types::SharedString(id), types::SharedString(std::string(id) + "-name"),
                             std::move(kind)};
}

std::string compact(const Variable& trace) { return test::variable_text(trace); }

NodeResult success(std::string_view output, std::optional<Variable> trace_data = std::nullopt) {
  return NodeResponse{value(output), std::move(trace_data)};
}

constexpr std::chrono::nanoseconds micro(std::int64_t n) { return std::chrono::microseconds(n); }

struct RecordCase {
  const char* title;
  types::DecisionNodeKind kind;
  NodeResult (*result)();
  std::string entry;  // the entry's compact text, members in insertion order
};

// Which of input, output and traceData an entry records, by node kind and result.
TEST(NodeTrace, RecordsByKindAndResult) {
  const RecordCase cases[] = {
      {"input node: input null", types::InputNodeContent{},
       [] { return success(R"({"a":1})"); },
       R"({"input":null,"output":{"a":1},"name":"n-name","id":"n","performance":"12.0µs","traceData":null,"order":0})"},
      {"output node: output null", types::OutputNodeContent{},
       [] { return success(R"({"a":1})", value("null")); },
       R"({"input":{"p":true},"output":null,"name":"n-name","id":"n","performance":"12.0µs","traceData":null,"order":0})"},
      {"other node: both, with its trace data", types::ExpressionNodeContent{},
       [] { return success("[1]", value(R"({"t":2})")); },
       R"({"input":{"p":true},"output":[1],"name":"n-name","id":"n","performance":"12.0µs","traceData":{"t":2},"order":0})"},
      {"failed node: output null, the error's trace", types::ExpressionNodeContent{},
       [] {
         return NodeResult(std::unexpected(
             NodeError{types::SharedString("n"), BoxedError::message("bad"), value("[3]")}));
       },
       R"({"input":{"p":true},"output":null,"name":"n-name","id":"n","performance":"12.0µs","traceData":[3],"order":0})"},
  };
  for (const RecordCase& row : cases) {
    std::optional<TraceMap> trace;
    trace.emplace();
    record_node_trace(trace, node_of("n", row.kind), value(R"({"p":true})"), row.result(), micro(12));
    const NodeTrace* entry = trace->find("n");
    ASSERT_NE(entry, nullptr) << row.title;
    EXPECT_EQ(compact(node_trace_to_variable(*entry)), row.entry) << row.title;
  }
}

TEST(NodeTrace, NothingWithoutMapOrForASwitch) {
  std::optional<TraceMap> none;
  record_node_trace(none, node_of("n", types::InputNodeContent{}), Variable(), success("1"), micro(1));
  EXPECT_FALSE(none);
  std::optional<TraceMap> trace;
  trace.emplace();
  record_node_trace(trace, node_of("s", types::SwitchNodeContent{}), Variable(), success("1"), micro(1));
  EXPECT_EQ(trace->size(), 0u);
}

// Orders follow recording; a repeated id replaces its entry in place, with the order of the map's
// size at that time, which another entry may hold already.
TEST(NodeTrace, OrdersAndRepeatedIds) {
  std::optional<TraceMap> trace;
  trace.emplace();
  const auto kind = types::ExpressionNodeContent{};
  record_node_trace(trace, node_of("a", kind), Variable(), success("1"), micro(1));
  record_node_trace(trace, node_of("b", kind), Variable(), success("2"), micro(1));
  record_node_trace(trace, node_of("a", kind), Variable(), success("3"), micro(1));
  EXPECT_EQ(trace->size(), 2u);
  EXPECT_EQ(trace->find("a")->order, 2u);
  EXPECT_EQ(trace->find("b")->order, 1u);
  const Variable whole = trace_map_to_variable(*trace);
  EXPECT_EQ(types::variable_display_text(types::variable_dot_get(whole, "a.output").value()), "3");
  const std::string text = compact(whole);
  EXPECT_LT(text.find("\"a\""), text.find("\"b\""));  // first recorded, first written
}

}  // namespace
}  // namespace qel::engine
