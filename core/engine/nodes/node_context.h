#pragma once

// What a node handler works with. The walk builds a NodeContext for every node it runs; the
// dispatch turns it into the typed context of the node's kind, which adds the kind's content and
// a trace-data slot of the kind's own type.
//
// Copying a context shares its texts, input, content and extensions (reference counts only) and
// copies the trace-data slot, so that two copies trace independently.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "core/engine/extensions/node_extensions.h"
#include "core/engine/nodes/node_result.h"
#include "core/expression/isolate/isolate_error.h"
#include "core/types/decision/decision_content.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

struct DecisionGraphConfig;

struct NodeContextConfig {
  std::uint64_t function_timeout_millis = 0;  // EngineConfig, when the context was built
  std::uint8_t max_depth = 0;                 // the evaluation's
  bool trace = false;                         // the evaluation's
};

// What every node's context holds, whatever the node's kind.
struct NodeContextFields {
  types::SharedString node_id;
  types::SharedString node_name;
  types::Variable input;
  NodeContextConfig config;
  NodeExtensions extensions;
  std::uint8_t iteration = 0;
};

struct NodeContext : NodeContextFields {
  // Present exactly when the evaluation traces; the handler writes its trace data here.
  std::optional<types::Variable> trace_data;
};

// A handler's context: the node context's fields, the kind's content (shared with the document)
// and a trace-data slot of the kind's trace-data type.
template <class Content, class TraceData = types::Variable>
struct TypedNodeContext : NodeContextFields {
  std::optional<TraceData> trace_data;
  std::shared_ptr<const Content> content;
};

// Reads EngineConfig as it is now; a trace slot holding null exactly when the graph traces.
NodeContext new_node_context(const DecisionGraphConfig& config, const types::DecisionNode& node,
                             types::Variable input);

// The typed context of a kind: the node context's fields with a fresh slot holding the kind's
// starting trace data, and the content attached. Takes the node context over; pass a copy to
// keep it.
template <class Content, class TraceData = types::Variable>
TypedNodeContext<Content, TraceData> make_typed_context(NodeContext context,
                                                        std::shared_ptr<const Content> content,
                                                        TraceData starting_trace = TraceData()) {
  const bool traced = context.trace_data.has_value();
  TypedNodeContext<Content, TraceData> typed{
      {std::move(static_cast<NodeContextFields&>(context))}, std::nullopt, std::move(content)};
  if (traced) typed.trace_data.emplace(std::move(starting_trace));
  return typed;
}

// Another kind's context made from a typed one (a function node's for its version): the
// fields with a fresh slot of `TraceData`, present when the evaluation traces. Takes the fields
// over.
template <class Content, class TraceData, class From>
TypedNodeContext<Content, TraceData> retyped_context(From& from,
                                                     std::shared_ptr<const Content> content) {
  TypedNodeContext<Content, TraceData> typed{
      {std::move(static_cast<NodeContextFields&>(from))}, std::nullopt, std::move(content)};
  if (typed.config.trace) typed.trace_data.emplace();
  return typed;
}

// A context's trace data as a Variable: a copy of a Variable slot; a kind with a trace-data type
// of its own provides `trace_data_to_variable` for it. None without a slot.
inline types::Variable trace_data_to_variable(const types::Variable& trace) { return trace; }

template <class Context>
std::optional<types::Variable> context_trace_variable(const Context& context) {
  if (!context.trace_data) return std::nullopt;
  return trace_data_to_variable(*context.trace_data);
}

template <class Context>
NodeResult node_success(const Context& context, types::Variable output) {
  return NodeResponse{std::move(output), context_trace_variable(context)};
}

template <class Context>
NodeError node_error_with_trace(const Context& context, BoxedError error) {
  return NodeError{context.node_id, std::move(error), context_trace_variable(context)};
}

template <class Context>
NodeError node_error(const Context& context, std::string message) {
  return node_error_with_trace(context, BoxedError::message(std::move(message)));
}

// An expression's value, or the node error "Failed to evaluate expression: <the error>".
template <class Context>
std::expected<types::Variable, NodeError> node_error_from_expression(
    const Context& context, std::expected<types::Variable, expression::IsolateError> result) {
  if (result) return std::move(*result);
  return std::unexpected(node_error(
      context, "Failed to evaluate expression: " + expression::isolate_error_text(result.error())));
}

}  // namespace qel::engine
