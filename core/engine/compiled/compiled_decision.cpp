#include "core/engine/compiled/compiled_decision.h"

namespace qel::engine {

CompiledDecision::CompiledDecision(const types::DecisionContent& content)
    : content_(content), slots_(std::make_unique<Slot[]>(content.nodes.size())) {}

const CompiledNode* CompiledDecision::node(NodeIndex index) const {
  if (index >= content_.nodes.size()) return nullptr;
  Slot& slot = slots_[index];
  std::call_once(slot.once, [&] {
    slot.node = std::make_unique<const CompiledNode>(compile_node(content_.nodes[index]));
  });
  return slot.node.get();
}

}  // namespace qel::engine
