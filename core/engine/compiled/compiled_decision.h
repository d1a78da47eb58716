#pragma once

// CompiledDecision: the compiled texts of every node of one decision document, each node
// compiled once, when it first runs in any evaluation, on any thread. The document's plan holds
// it, and the document outlives it.

#include <memory>
#include <mutex>

#include "core/engine/compiled/compiled_node.h"
#include "core/engine/graph/graph_sets.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

class CompiledDecision {
 public:
  explicit CompiledDecision(const types::DecisionContent& content);

  // The compiled texts of the document's node at `index`, compiled by the first caller (others
  // wait for it). Null for an index past the document.
  const CompiledNode* node(NodeIndex index) const;

 private:
  struct Slot {
    std::once_flag once;
    std::unique_ptr<const CompiledNode> node;
  };

  const types::DecisionContent& content_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace qel::engine
