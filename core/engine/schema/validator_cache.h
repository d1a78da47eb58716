#pragma once

// ValidatorCache: the compiled schemas of one decision's input and output nodes, shared by all
// of its evaluations (nested decisions included) on whatever threads they run.

#include <cstddef>
#include <expected>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/engine/schema/json_schema.h"
#include "core/types/decision/shared.h"
#include "core/types/support/siphash.h"

namespace qel::engine {

class ValidatorCache {
 public:
  ValidatorCache();
  ValidatorCache(const ValidatorCache&) = delete;
  ValidatorCache& operator=(const ValidatorCache&) = delete;
  ~ValidatorCache();

  // The compiled form of `schema` for the node, compiled on the first call. A node's validator
  // is only ever handed out for the schema it was compiled from: a nested decision's node with
  // the same id and name but another schema gets its own. A compile failure is returned and not
  // stored, so the next call compiles again and fails the same way.
  std::expected<std::shared_ptr<const JsonSchema>, SchemaCompileError> get_validator(
      std::string_view node_id, std::string_view node_name, const types::SharedJson& schema);

  // Compiled schemas held, for tests and diagnostics.
  std::size_t size() const;

 private:
  struct NodeKey {
    std::string node_id;
    std::string node_name;
  };
  struct NodeKeyView {
    std::string_view node_id;
    std::string_view node_name;
  };
  // Keyed by a seed of its own, so that node ids crafted to collide cannot degrade lookups.
  struct NodeKeyHash {
    using is_transparent = void;
    types::HashSeed seed;
    std::size_t operator()(const NodeKey& key) const noexcept {
      return (*this)(NodeKeyView{key.node_id, key.node_name});
    }
    std::size_t operator()(const NodeKeyView& key) const noexcept;
  };
  struct NodeKeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
      return a.node_id == b.node_id && a.node_name == b.node_name;
    }
  };
  struct Entry {
    // Held so that the schema it was compiled from can be compared on a hit.
    types::SharedJson schema;
    std::shared_ptr<const JsonSchema> validator;
  };

  std::shared_ptr<const JsonSchema> find(NodeKeyView key, const types::SharedJson& schema) const;

  mutable std::shared_mutex mutex_;
  std::unordered_map<NodeKey, std::vector<Entry>, NodeKeyHash, NodeKeyEqual> entries_;
};

}  // namespace qel::engine
