#include "core/engine/nodes/schema_check/schema_check.h"

#include "core/engine/schema/validator_cache.h"
#include "core/types/variable/json_conversion.h"

namespace qel::engine {

std::optional<BoxedError> schema_violation(const NodeExtensions& extensions,
                                           std::string_view node_id, std::string_view node_name,
                                           const types::SharedJson& schema,
                                           const types::Variable& input) {
  // Converted before the cache is touched; numbers keep their exact text.
  const types::JsonValue instance = types::variable_to_json(input);
  ValidatorCache fallback;  // only for extensions assembled without a cache cell
  ValidatorCache& cache =
      extensions.validator_cache ? extensions.validator_cache->get_or_create() : fallback;
  auto validator = cache.get_validator(node_id, node_name, schema);
  if (!validator) return BoxedError(std::move(validator.error()));
  auto checked = (*validator)->validate(instance);
  if (!checked) return BoxedError(std::move(checked.error()));
  return std::nullopt;
}

}  // namespace qel::engine
