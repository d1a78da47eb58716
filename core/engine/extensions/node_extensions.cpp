#include "core/engine/extensions/node_extensions.h"

#include "core/engine/schema/validator_cache.h"

namespace qel::engine {

ValidatorCache& ValidatorCacheCell::get_or_create() {
  if (!cache_) cache_ = std::make_shared<ValidatorCache>();
  return *cache_;
}

}  // namespace qel::engine
