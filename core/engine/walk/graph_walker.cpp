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

// Walks may nest (a decision node walks another graph while its own walk waits); each takes
// storage of its own, and this many are kept.
constexpr std::size_t kept_walk_storages = 4;

const types::SharedTextPtr& nodes_key() {
  static thread_local const types::SharedTextPtr key = types::shared_text("$nodes");
  return key;
}

}  // namespace

std::string RestartLimitExceeded::display() const { return "Walk restart limit exceeded"; }

GraphWalker::GraphWalker(const DecisionGraph& graph)
    : storage_(take_storage()), nodes_in_context_(engine_config().nodes_in_context()) {
  storage_.slots.resize(graph.working().node_slot_count());
  // Room for the usual pass: every node pushed once per edge that reaches it, and the seeds.
  storage_.stack.reserve(graph.working().node_slot_count() + graph.working().edge_slot_count());
  seed_with_input_nodes(graph.working());
}

GraphWalker::~GraphWalker() { keep_storage(std::move(storage_)); }

std::vector<GraphWalker::Storage>& GraphWalker::idle_storage() {
  // Room for all it keeps, so that handing storage back never allocates.
  static thread_local std::vector<Storage> idle = [] {
    std::vector<Storage> kept;
    kept.reserve(kept_walk_storages);
    return kept;
  }();
  return idle;
}

GraphWalker::Storage GraphWalker::take_storage() {
  auto& idle = idle_storage();
  if (idle.empty()) return {};
  Storage storage = std::move(idle.back());
  idle.pop_back();
  return storage;
}

void GraphWalker::keep_storage(Storage storage) noexcept {
  // The outputs go now, not when the storage is next lent.
  storage.slots.clear();
  storage.stack.clear();
  if (storage.slots.capacity() > types::limits::max_kept_walk_node_slots) return;
  auto& idle = idle_storage();
  if (idle.size() < kept_walk_storages) idle.push_back(std::move(storage));
}

GraphWalker::NodeSlot& GraphWalker::slot(NodeIndex index) {
  if (index >= storage_.slots.size()) storage_.slots.resize(index + 1);
  return storage_.slots[index];
}

void GraphWalker::seed_with_input_nodes(const GraphSets& working) {
  for (NodeIndex index = 0; index < working.node_slot_count(); ++index) {
    const types::DecisionNode* node = working.node(index);
    if (node != nullptr && is_input_node(*node)) storage_.stack.push_back(index);
  }
}

std::expected<std::optional<NodeIndex>, RestartLimitExceeded> GraphWalker::next_node(
    DecisionGraph& graph, std::optional<TraceMap>& trace) {
  // Only a switch's trace entry reads the step's time.
  const auto step_start =
      trace ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  const GraphSets& working = graph.working();
  while (!storage_.stack.empty()) {
    const NodeIndex index = storage_.stack.back();
    storage_.stack.pop_back();
    if (is_visited(index)) continue;
    // Back under its unvisited predecessors, when it has any: the sources of its incoming edges
    // in incoming-list order, once per edge, so that the first edge's source in document order
    // ends on top.
    const std::size_t below = storage_.stack.size();
    storage_.stack.push_back(index);
    for (const EdgeIndex edge : working.incoming(index)) {
      const NodeIndex source = working.edge_source(edge);
      if (!is_visited(source)) storage_.stack.push_back(source);
    }
    if (storage_.stack.size() > below + 1) continue;
    storage_.stack.pop_back();
    if (index >= storage_.slots.size()) return std::nullopt;  // refers to no node slot at all
    storage_.slots[index].visited = true;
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
    const auto is_null = [](const Variable& value) { return value.is_null(); };
    const bool deletes = std::any_of(members->begin(), members->end(),
                                     [&](const auto& member) { return is_null(member.second); });
    if (!deletes) return output;
    // Merged into nothing, the members other than nulls come over as they are (shared).
    return types::variable_from_map(
        types::VariableMap::copy_if(*members, [&](const Variable& value) { return !is_null(value); }));
  }
  return types::variable_merge_clone(types::variable_empty_object(), output);
}

}  // namespace

void GraphWalker::push_successors(const DecisionGraph& graph, NodeIndex index) {
  for (const EdgeIndex edge : graph.working().outgoing(index)) {
    storage_.stack.push_back(graph.working().edge_target(edge));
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
  members.insert(nodes_key(), nodes_member());
  return {types::variable_from_map(std::move(members)), std::move(merged)};
}

const Variable& GraphWalker::nodes_member() const {
  if (nodes_.is_null()) nodes_ = types::variable_empty_object();
  if (first_untaken_ == no_graph_index) return nodes_;
  // Inputs handed out earlier keep the "$nodes" they were given.
  if (!nodes_.as_object()->is_unique()) nodes_ = types::variable_depth_clone(nodes_, 1);
  auto members = (*nodes_.as_object())->write();
  for (NodeIndex at = first_untaken_; at != no_graph_index; at = storage_.slots[at].next_stored) {
    const NodeData& data = *storage_.slots[at].data;
    members->insert(types::shared_text(data.name.view()), data.output);
  }
  first_untaken_ = no_graph_index;
  return nodes_;
}

void GraphWalker::set_node_data(NodeIndex index, NodeData data) {
  NodeSlot& stored = slot(index);
  stored.data = std::move(data);
  if (!nodes_in_context_) return;
  stored.next_stored = no_graph_index;
  if (first_untaken_ == no_graph_index) {
    first_untaken_ = index;
  } else {
    storage_.slots[last_stored_].next_stored = index;
  }
  last_stored_ = index;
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
  for (NodeSlot& each : storage_.slots) each.visited = false;
  storage_.stack.clear();
  seed_with_input_nodes(graph.working());
  ++restarts_;
  return {};
}

bool GraphWalker::is_decided_switch(NodeIndex index) const noexcept {
  return index < storage_.slots.size() && storage_.slots[index].decided_switch;
}

void GraphWalker::mark_switch_decided(NodeIndex index) { slot(index).decided_switch = true; }

}  // namespace qel::engine
