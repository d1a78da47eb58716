#pragma once

// The decision node: evaluates a further decision, found by key through the loader, on the
// node's input, one level deeper, with the same walk and the evaluation's shared handles. The
// nested result is the node's output; the nested trace is its trace data. A nested failure
// becomes this node's error with the innermost message.
//
// The loader is asked on every run (every element of a loop); the document of the first run of a
// node run whose graph could be built is kept for the later runs of the same node run, each of
// which walks it afresh (unpruned). The walk is reached through the extensions' NestedEvaluator.

#include <asio/awaitable.hpp>
#include <memory>

#include "core/engine/nodes/node_context.h"

namespace qel::engine {

// One node run's nested document, shared by all handler runs of that node run.
struct NestedDocumentCell {
  std::shared_ptr<const types::DecisionContent> document;
};

struct DecisionNodeRunContent {
  std::shared_ptr<const types::DecisionNodeContent> content;
  std::shared_ptr<NestedDocumentCell> nested_document;
};

using DecisionNodeContext = TypedNodeContext<DecisionNodeRunContent>;

asio::awaitable<NodeResult> decision_node_handle(DecisionNodeContext context);

}  // namespace qel::engine
