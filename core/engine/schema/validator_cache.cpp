// The lock is never held while a schema compiles: compiling can take long, and lookups of the
// decision's other nodes must not wait for it. Two evaluations that miss the same schema at the
// same moment may both compile it; the first to store its result wins and the other uses that
// one, so equal schemas of one node share a single validator.

#include "core/engine/schema/validator_cache.h"

#include <mutex>

namespace qel::engine {

std::size_t ValidatorCache::NodeKeyHash::operator()(const NodeKeyView& key) const noexcept {
  // Each text is hashed on its own, so ("ab", "c") and ("a", "bc") hash apart; the second seed
  // differs from the first so that swapping id and name changes the hash too.
  const std::uint64_t id_hash = types::siphash13(seed, key.node_id);
  const std::uint64_t name_hash =
      types::siphash13(types::HashSeed{seed.k0 ^ id_hash, seed.k1 + key.node_id.size()},
                       key.node_name);
  return static_cast<std::size_t>(name_hash);
}

ValidatorCache::ValidatorCache()
    : entries_(0, NodeKeyHash{types::next_map_seed()}, NodeKeyEqual{}) {}

ValidatorCache::~ValidatorCache() = default;

std::shared_ptr<const JsonSchema> ValidatorCache::find(NodeKeyView key,
                                                        const types::SharedJson& schema) const {
  const auto node = entries_.find(key);
  if (node == entries_.end()) return nullptr;
  // Shared values compare by pointer first, so the usual hit (the same document's schema) costs
  // no walk over the schema.
  for (const Entry& entry : node->second) {
    if (entry.schema == schema) return entry.validator;
  }
  return nullptr;
}

std::expected<std::shared_ptr<const JsonSchema>, SchemaCompileError> ValidatorCache::get_validator(
    std::string_view node_id, std::string_view node_name, const types::SharedJson& schema) {
  const NodeKeyView key{node_id, node_name};
  {
    std::shared_lock lock(mutex_);
    if (std::shared_ptr<const JsonSchema> cached = find(key, schema)) return cached;
  }

  auto compiled = JsonSchema::compile(*schema);
  if (!compiled) return std::unexpected(std::move(compiled).error());

  std::unique_lock lock(mutex_);
  if (std::shared_ptr<const JsonSchema> stored = find(key, schema)) return stored;
  auto node = entries_.find(key);
  if (node == entries_.end()) {
    node = entries_.emplace(NodeKey{std::string(node_id), std::string(node_name)},
                            std::vector<Entry>{})
               .first;
  }
  node->second.push_back(Entry{schema, *compiled});
  return std::move(compiled).value();
}

std::size_t ValidatorCache::size() const {
  std::shared_lock lock(mutex_);
  std::size_t count = 0;
  for (const auto& [key, entries] : entries_) count += entries.size();
  return count;
}

}  // namespace qel::engine
