/*
 * Stores JSON values as numbered nodes in which containers refer to their children by index, so
 * several parents can share one node. json_graph_of turns a value into such a graph, and expand
 * turns the graph back into a plain value, copying a shared node once for each place that refers
 * to it. Because sharing can make the tree far larger than the graph, expand counts the tree's
 * values first and builds it only if they fit the caller's limit.
 */
#include "core/types/json/json_graph.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "core/types/support/stack_growth.h"

namespace qel::types {
namespace {

constexpr std::uint64_t not_counted = 0;  // every value counts at least itself

// Holds the graph by reference and sizes counts_ once, so the graph must outlive it and gain no
// nodes meanwhile. Stored counts depend on the cap, so one object serves a single cap.
class Expansion {
 public:
  explicit Expansion(const JsonGraph& graph) : graph_(graph), counts_(graph.size(), not_counted) {}

  // Values in the tree below and including `at`, saturating at `cap` + 1.
  std::uint64_t count(JsonGraph::Index at, std::uint64_t cap) {
    // A shared node is counted once and then looked up, which keeps the work in step with the
    // graph's size and not the tree's.
    if (counts_[at] != not_counted) return counts_[at];
    const std::uint64_t total = with_stack_growth([&] {
      std::uint64_t sum = 1;
      const auto add = [&](JsonGraph::Index child) {
        // Clamping after each child keeps repeated doubling from overflowing. With cap 5, an array
        // holding `[s,s]` twice counts 1 + 3 = 4, then 4 + 3 = 7, stored as 6, which is enough to
        // show the limit is passed.
        sum = std::min(sum + count(child, cap), cap + 1);
      };
      if (const auto* array = std::get_if<JsonGraph::Array>(&graph_.node(at))) {
        for (const JsonGraph::Index element : array->elements) add(element);
      } else if (const auto* object = std::get_if<JsonGraph::Object>(&graph_.node(at))) {
        for (const JsonGraph::Member& member : object->members) add(member.value);
      }
      return sum;
    });
    // Stored only after the children are done, so the recursion relies on no container reaching
    // itself.
    counts_[at] = total;
    return total;
  }

  // Nothing is remembered here: a node with two parents is built twice. Call it only after count
  // has shown that the result fits.
  JsonValue tree(JsonGraph::Index at) const {
    return with_stack_growth([&] {
      return std::visit(
          [&](const auto& node) -> JsonValue {
            using NodeType = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<NodeType, JsonValue>) {
              return node;
            } else if constexpr (std::is_same_v<NodeType, JsonGraph::Array>) {
              JsonArray elements;
              elements.reserve(node.elements.size());
              for (const JsonGraph::Index element : node.elements) elements.push_back(tree(element));
              return JsonValue(std::move(elements));
            } else {
              std::vector<JsonMember> members;
              members.reserve(node.members.size());
              for (const JsonGraph::Member& member : node.members) {
                members.push_back(JsonMember{member.key, tree(member.value)});
              }
              return JsonValue(JsonObject(std::move(members)));
            }
          },
          graph_.node(at));
    });
  }

 private:
  const JsonGraph& graph_;
  std::vector<std::uint64_t> counts_;
};

// Gives every value a node of its own, even when subtrees are equal. A container takes its index
// before its children: `[1,[2]]` becomes 0 for the outer array, 1 for the number, 2 for the inner
// array and 3 for its number.
JsonGraph::Index add_tree(JsonGraph& graph, const JsonValue& value) {
  return with_stack_growth([&] {
    if (const JsonArray* elements = value.as_array()) {
      const JsonGraph::Index at = graph.add_container();
      std::vector<JsonGraph::Index> indices;
      indices.reserve(elements->size());
      for (const JsonValue& element : *elements) indices.push_back(add_tree(graph, element));
      graph.set_array(at, std::move(indices));
      return at;
    }
    if (const JsonObject* members = value.as_object()) {
      const JsonGraph::Index at = graph.add_container();
      std::vector<JsonGraph::Member> indexed;
      indexed.reserve(members->size());
      for (const JsonMember& member : *members) {
        indexed.push_back(JsonGraph::Member{member.key, add_tree(graph, member.value)});
      }
      graph.set_object(at, std::move(indexed));
      return at;
    }
    return graph.add_scalar(value);
  });
}

}  // namespace

JsonGraph::Index JsonGraph::add_scalar(JsonValue value) {
  nodes_.emplace_back(std::move(value));
  // The node completed last becomes the root, so a graph built from the leaves up ends with the
  // right one.
  root_ = nodes_.size() - 1;
  return root_;
}

JsonGraph::Index JsonGraph::add_container() {
  // An empty array holds the place until set_array or set_object fills it; root_ stays put because
  // the container is not complete.
  nodes_.emplace_back(Array{});
  return nodes_.size() - 1;
}

void JsonGraph::set_array(Index at, std::vector<Index> elements) {
  nodes_[at] = Array{std::move(elements)};
  root_ = at;
}

void JsonGraph::set_object(Index at, std::vector<Member> members) {
  const auto key_less = [](const Member& a, const Member& b) {
    return std::string_view(a.key) < std::string_view(b.key);
  };
  // Equal neighbours still count as sorted, so duplicates must be removed below whether or not a
  // sort was needed.
  if (!std::is_sorted(members.begin(), members.end(), key_less)) {
    // Stable, so that among equal keys the last one given is the last of its run.
    std::stable_sort(members.begin(), members.end(), key_less);
  }
  // Keeps the last member of each run of equal keys, in place.
  auto kept = members.begin();
  // `kept` is one past the last member retained. Keys a, b, b keep a and the first b, then the
  // second b overwrites the first, leaving two members.
  for (auto next = members.begin(); next != members.end(); ++next) {
    if (kept != members.begin() && std::prev(kept)->key == next->key) {
      *std::prev(kept) = std::move(*next);
    } else {
      // Skips moving a member onto itself, which is the case until the first duplicate has been
      // dropped.
      if (kept != next) *kept = std::move(*next);
      ++kept;
    }
  }
  members.erase(kept, members.end());
  nodes_[at] = Object{std::move(members)};
  root_ = at;
}

std::optional<JsonValue> JsonGraph::expand(std::uint64_t max_values) const {
  // An empty graph has no root node to look up, so it gives a default value whatever the limit.
  if (nodes_.empty()) return JsonValue();
  Expansion expansion(*this);
  // The count stops at max_values + 1, so this comparison is exact even though the true size may
  // be much larger.
  if (expansion.count(root_, max_values) > max_values) return std::nullopt;
  return expansion.tree(root_);
}

JsonGraph json_graph_of(const JsonValue& value) {
  JsonGraph graph;
  graph.set_root(add_tree(graph, value));
  return graph;
}

}  // namespace qel::types
