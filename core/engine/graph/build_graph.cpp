#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/engine/graph/graph_building.h"

namespace qel::engine {
namespace {

// Node ids to indices, for the build only. A sorted list rather than a hash map: one allocation,
// and no key a document could craft degrades the lookups.
class NodeIdIndex {
 public:
  explicit NodeIdIndex(const GraphSets& sets) {
    entries_.reserve(sets.node_slot_count());
    for (NodeIndex index = 0; index < sets.node_slot_count(); ++index) {
      entries_.push_back({sets.node(index)->id.view(), index});
    }
    // Stable, so that of equal ids the last node comes last; lookups take that one.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.id < b.id; });
  }

  std::optional<NodeIndex> find(std::string_view id) const {
    auto after = std::upper_bound(entries_.begin(), entries_.end(), id,
                                  [](std::string_view key, const Entry& e) { return key < e.id; });
    if (after == entries_.begin() || std::prev(after)->id != id) return std::nullopt;
    return std::prev(after)->index;
  }

 private:
  struct Entry {
    std::string_view id;
    NodeIndex index;
  };
  std::vector<Entry> entries_;
};

}  // namespace

std::expected<GraphSets, GraphValidationError> build_graph_sets(const types::DecisionContent& content) {
  GraphSets sets;
  sets.reserve(content.nodes.size(), content.edges.size());
  for (const auto& node : content.nodes) sets.add_node(node);

  const NodeIdIndex ids(sets);
  for (const auto& edge : content.edges) {
    const std::optional<NodeIndex> source = ids.find(edge->source_id.view());
    if (!source) {
      return std::unexpected(GraphValidationError::MissingNode{std::string(edge->source_id.view())});
    }
    const std::optional<NodeIndex> target = ids.find(edge->target_id.view());
    if (!target) {
      return std::unexpected(GraphValidationError::MissingNode{std::string(edge->target_id.view())});
    }
    sets.add_edge(edge, *source, *target);
  }
  return sets;
}

}  // namespace qel::engine
