#pragma once

// CompiledDecision: the compiled texts of every node of one decision document, each node
// compiled once, when it first runs. A Decision makes one and all its evaluations share it, on
// any thread; a nested decision's graph makes one for its node run.

#include <memory>
#include <mutex>

#include "core/engine/compiled/compiled_node.h"
#include "core/engine/graph/graph_sets.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

class CompiledDecision {
 public:
  explicit CompiledDecision(std::shared_ptr<const types::DecisionContent> content);

  // The compiled texts of the document's node at `index`, compiled by the first caller (others
  // wait for it); shared with `self`. Null for an index past the document.
  static std::shared_ptr<const CompiledNode> node(const std::shared_ptr<const CompiledDecision>& self,
                                                  NodeIndex index);

 private:
  struct Slot {
    std::once_flag once;
    std::unique_ptr<const CompiledNode> node;
  };

  std::shared_ptr<const types::DecisionContent> content_;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace qel::engine
