#pragma once

// JsonGraph: a JSON value in which one array or object may stand at several places, as in a
// JavaScript object graph that holds the same object twice (a DAG; never a cycle). Each distinct
// container is held once and its elements and members name values by index, so a value that
// repeats an object at each of 25 levels holds 25 objects, not 2^25. Where the value goes on to
// Variables, whose containers are counted references, it stays shared; written out as a tree
// (JsonValue) it is copied at each place, within a budget. Like JsonValue it crosses threads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/types/json/json_value.h"

namespace qel::types {

class JsonGraph {
 public:
  using Index = std::size_t;
  struct Member {
    std::string key;
    Index value;
  };
  struct Array {
    std::vector<Index> elements;
  };
  // Members sorted by key in the byte order of JsonObject, each key once.
  struct Object {
    std::vector<Member> members;
  };
  // A JsonValue node is a null, boolean, number or string.
  using Node = std::variant<JsonValue, Array, Object>;

  // Building, in any order: a container takes its index before its contents are read, so that
  // a reader can recognise it when met again. The root is the last value added unless set.
  Index add_scalar(JsonValue value);
  Index add_container();  // an empty array until set
  void set_array(Index at, std::vector<Index> elements);
  // Sorts the members; of several with the same key the last one stays, as in JsonObject.
  void set_object(Index at, std::vector<Member> members);
  void set_root(Index root) noexcept { root_ = root; }

  // A graph that was never built holds null.
  Index root() const noexcept { return root_; }
  const Node& node(Index at) const noexcept { return nodes_[at]; }
  std::size_t size() const noexcept { return nodes_.size(); }

  // The value as a tree, each repeated container copied at every place it stands; nothing when
  // the tree would hold more than `max_values` values (counting every element, member value and
  // the root).
  std::optional<JsonValue> expand(std::uint64_t max_values) const;

 private:
  std::vector<Node> nodes_;
  Index root_ = 0;
};

// A tree as a graph; nothing in it is shared.
JsonGraph json_graph_of(const JsonValue& value);

}  // namespace qel::types
