#include "core/engine/compiled/compiled_decision.h"

namespace qel::engine {

CompiledDecision::CompiledDecision(std::shared_ptr<const types::DecisionContent> content)
    : content_(std::move(content)),
      slots_(std::make_unique<Slot[]>(content_ ? content_->nodes.size() : 0)) {}

std::shared_ptr<const CompiledNode> CompiledDecision::node(
    const std::shared_ptr<const CompiledDecision>& self, NodeIndex index) {
  if (!self || !self->content_ || index >= self->content_->nodes.size()) return nullptr;
  Slot& slot = self->slots_[index];
  std::call_once(slot.once, [&] {
    slot.node = std::make_unique<const CompiledNode>(compile_node(self->content_->nodes[index]));
  });
  return std::shared_ptr<const CompiledNode>(self, slot.node.get());
}

}  // namespace qel::engine
