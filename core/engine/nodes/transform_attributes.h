#pragma once

// The transform attributes of decision, decision-table and expression nodes, applied around
// the kind's handler: the handler's input taken out of the node's input by an expression
// (`inputField`), one handler run per element of an array (`executionMode` loop), the output
// put under a dotted path (`outputPath`) and merged onto the node's input (`passThrough`).
// These three kinds always go through here; with every attribute at its default the handler
// runs once on the node's input and only a top-level "$nodes" leaves its output.
//
// TransformRun holds the steps; the two drivers below run the handler, one for handlers that
// never wait and one for handlers that do.

#include <asio/awaitable.hpp>
#include <cstddef>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "core/engine/compiled/compiled_expression.h"
#include "core/engine/nodes/node_context.h"
#include "core/types/decision/node_content.h"

namespace qel::engine {

class TransformRun {
 public:
  // The handler's input (step 1) and, in loop mode, the check that it is an array. Fails with
  // "Failed to evaluate expression: …" or "Expected an array".
  static std::expected<TransformRun, NodeError> begin(const types::TransformAttributes& attributes,
                                                      const CompiledExpression* input_field,
                                                      const NodeContext& context);

  // One run in single mode, one per element in loop mode.
  std::size_t run_count() const noexcept { return loop_ ? elements_.size() : 1; }
  types::Variable run_input(std::size_t run) const {
    return loop_ ? elements_[run] : handler_input_;
  }
  // The typed context of run `run` of `runs`, with the run's input: every run starts from the
  // typed context as it was made; the last one takes it over.
  template <class Typed>
  Typed context_for(std::size_t run, std::size_t runs, Typed& typed) const {
    Typed context = run + 1 < runs ? typed : std::move(typed);
    context.input = run_input(run);
    return context;
  }

  // Takes the response of the run: its trace data and its output.
  void take(std::size_t run, NodeResponse response, const NodeContext& context);
  // The output path, the merge onto the node's input, and the response.
  NodeResult finish(NodeContext& context) &&;

 private:
  TransformRun(const types::TransformAttributes& attributes, types::Variable handler_input);

  const types::TransformAttributes* attributes_;
  bool loop_;
  types::Variable handler_input_;
  types::VariableArray elements_;  // loop mode: the handler input's elements
  types::VariableArray outputs_;
  types::VariableArray traces_;  // loop mode: the trace data of the runs that gave any
  std::optional<types::Variable> trace_single_;  // single mode: the run's trace data
  types::Variable output_;
};

// For handlers that never wait: `handle` takes a typed context and gives a NodeResult.
template <class Typed, class Handle>
NodeResult apply_transform_attributes(const types::TransformAttributes& attributes,
                                      const CompiledExpression* input_field, NodeContext context,
                                      Typed typed, Handle&& handle) {
  auto run = TransformRun::begin(attributes, input_field, context);
  if (!run) return std::unexpected(std::move(run.error()));
  const std::size_t runs = run->run_count();
  for (std::size_t i = 0; i < runs; ++i) {
    NodeResult result = handle(run->context_for(i, runs, typed));
    if (!result) return result;
    run->take(i, std::move(*result), context);
  }
  return std::move(*run).finish(context);
}

// For handlers that wait: `handle` takes a typed context and gives an awaitable NodeResult.
// The same steps as above, each run awaited.
template <class Typed, class Handle>
asio::awaitable<NodeResult> apply_transform_attributes_async(
    const types::TransformAttributes& attributes, const CompiledExpression* input_field,
    NodeContext context, Typed typed, Handle handle) {
  auto run = TransformRun::begin(attributes, input_field, context);
  if (!run) co_return std::unexpected(std::move(run.error()));
  const std::size_t runs = run->run_count();
  for (std::size_t i = 0; i < runs; ++i) {
    NodeResult result = co_await handle(run->context_for(i, runs, typed));
    if (!result) co_return result;
    run->take(i, std::move(*result), context);
  }
  co_return std::move(*run).finish(context);
}

}  // namespace qel::engine
