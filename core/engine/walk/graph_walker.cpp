#include "core/engine/walk/graph_walker.h"

#include <algorithm>
#include <variant>

#include "core/engine/config/engine_config.h"
#include "core/engine/walk/switch_decision.h"
#include "core/types/limits.h"
#include "core/types/support/shared_text.h"
#include "core/types/variable/dotted_path.h"

namespace qel::engine {
namespace {

using types::Variable;

bool is_input_node(const types::DecisionNode& node) {
  return std::holds_alternative<types::InputNodeContent>(node.kind);
}

const types::SharedTextPtr& nodes_key() {
  static thread_local const types::SharedTextPtr key = types::shared_text("$nodes");
  return key;
}

}  // namespace

std::string RestartLimitExceeded::display() const { return "Walk restart limit exceeded"; }

GraphWalker::GraphWalker(const DecisionGraph& graph)
    : decided_switches_(graph.working().node_slot_count(), false),
      node_data_(graph.working().node_slot_count()),
      visited_(graph.working().node_slot_count(), false),
      nodes_in_context_(engine_config().nodes_in_context()) {
  if (nodes_in_context_) nodes_ = types::variable_empty_object();
  seed_with_input_nodes(graph.working());
}

void GraphWalker::seed_with_input_nodes(const GraphSets& working) {
  for (NodeIndex index = 0; index < working.node_slot_count(); ++index) {
    const types::DecisionNode* node = working.node(index);
    if (node != nullptr && is_input_node(*node)) stack_.push_back(index);
  }
}

std::expected<std::optional<NodeIndex>, RestartLimitExceeded> GraphWalker::next_node(
    DecisionGraph& graph, std::optional<TraceMap>& trace) {
  const auto step_start = std::chrono::steady_clock::now();
  const GraphSets& working = graph.working();
  while (!stack_.empty()) {
    const NodeIndex index = stack_.back();
    stack_.pop_back();
    if (is_visited(index)) continue;
    // Back under its unvisited predecessors, when it has any: the sources of its incoming edges
    // in incoming-list order, once per edge, so that the first edge's source in document order
    // ends on top.
    const std::size_t below = stack_.size();
    stack_.push_back(index);
    for (const EdgeIndex edge : working.incoming(index)) {
      const NodeIndex source = working.edge_source(edge);
      if (!is_visited(source)) stack_.push_back(source);
    }
    if (stack_.size() > below + 1) continue;
    stack_.pop_back();
    if (index >= visited_.size()) return std::nullopt;  // refers to no node slot at all
    visited_[index] = true;
    const types::DecisionNode* node = working.node(index);
    if (node == nullptr) return std::nullopt;
    if (std::holds_alternative<types::SwitchNodeContent>(node->kind) && !is_decided_switch(index)) {
      // Decided before it runs; when the decision cut anything the walk starts over on the
      // pruned graph and this step goes on with the new pass.
      const bool pruned = decide_switch(*this, graph, trace, index, step_start);
      mark_switch_decided(index);
      if (pruned) {
        if (auto restarted = restart(graph, index); !restarted) {
          return std::unexpected(restarted.error());
        }
        continue;
      }
    }
    return index;
  }
  return std::nullopt;
}

namespace {

// What merging `output` into an empty object gives, as `output` itself where that is the same
// value: an array (which replaces the object), or an object none of whose members is null (a
// null member deletes its key). Later merges copy before they change anything, so sharing the
// stored output is safe, and a node with one predecessor costs no copy.
Variable merged_into_empty(const Variable& output) {
  if (output.is_array()) return output;
  if (const types::ObjectPtr* object = output.as_object()) {
    const auto members = (*object)->read();
    const bool deletes = std::any_of(members->begin(), members->end(),
                                     [](const auto& member) { return member.second.is_null(); });
    if (!deletes) return output;
  }
  return types::variable_merge_clone(types::variable_empty_object(), output);
}

}  // namespace

void GraphWalker::push_successors(const DecisionGraph& graph, NodeIndex index) {
  for (const EdgeIndex edge : graph.working().outgoing(index)) {
    stack_.push_back(graph.working().edge_target(edge));
  }
}

NodeInput GraphWalker::node_input(const DecisionGraph& graph, NodeIndex index) const {
  return node_input_of(merged_outputs(graph, index));
}

Variable GraphWalker::merged_outputs(const DecisionGraph& graph, NodeIndex index) const {
  std::optional<Variable> merged;
  for (const EdgeIndex edge : graph.working().incoming(index)) {
    if (const NodeData* data = node_data(graph.working().edge_source(edge))) {
      if (merged) {
        types::variable_merge(*merged, data->output, true, true);
      } else {
        merged = merged_into_empty(data->output);
      }
    }
  }
  return merged ? std::move(*merged) : types::variable_empty_object();
}

NodeInput GraphWalker::node_input_of(Variable merged) const {
  const types::ObjectPtr* object = merged.as_object();
  if (!nodes_in_context_ || object == nullptr) {
    return {types::variable_depth_clone(merged, 1), std::move(merged)};
  }
  types::VariableMap members;
  {
    auto entries = (*object)->read();
    members.reserve(entries->size() + 1);
    for (const auto& [key, value] : *entries) members.insert(key, value);
  }
  members.insert(nodes_key(), nodes_);
  return {types::variable_from_map(std::move(members)), std::move(merged)};
}

void GraphWalker::set_node_data(NodeIndex index, NodeData data) {
  if (nodes_in_context_) {
    // Inputs handed out earlier keep the "$nodes" they were given.
    if (!nodes_.as_object()->is_unique()) nodes_ = types::variable_depth_clone(nodes_, 1);
    auto members = (*nodes_.as_object())->write();
    members->insert(types::shared_text(data.name.view()), data.output);
  }
  if (index >= node_data_.size()) node_data_.resize(index + 1);
  node_data_[index] = std::move(data);
}

Variable GraphWalker::graph_result(const DecisionGraph& graph) const {
  std::optional<Variable> result;
  const GraphSets& working = graph.working();
  for (NodeIndex index = 0; index < working.node_slot_count(); ++index) {
    if (working.node(index) == nullptr || !is_visited(index) ||
        !working.outgoing(index).empty()) {
      continue;
    }
    if (const NodeData* data = node_data(index)) {
      if (result) {
        types::variable_merge(*result, data->output, true, true);
      } else {
        result = merged_into_empty(data->output);
      }
    }
  }
  return result ? std::move(*result) : types::variable_empty_object();
}

std::expected<void, RestartLimitExceeded> GraphWalker::restart(const DecisionGraph& graph,
                                                               NodeIndex switch_node) {
  if (restarts_ >= types::limits::max_walk_restarts) {
    return std::unexpected(RestartLimitExceeded{switch_node});
  }
  std::fill(visited_.begin(), visited_.end(), false);
  stack_.clear();
  seed_with_input_nodes(graph.working());
  ++restarts_;
  return {};
}

bool GraphWalker::is_decided_switch(NodeIndex index) const noexcept {
  return index < decided_switches_.size() && decided_switches_[index];
}

void GraphWalker::mark_switch_decided(NodeIndex index) {
  if (index >= decided_switches_.size()) decided_switches_.resize(index + 1, false);
  decided_switches_[index] = true;
}

}  // namespace qel::engine
