#include "core/engine/config/engine_config.h"

namespace qel::engine {

EngineConfig& engine_config() noexcept {
  static EngineConfig config;
  return config;
}

void override_engine_config(const EngineConfigOverride& changes) noexcept {
  EngineConfig& config = engine_config();
  if (changes.nodes_in_context) config.set_nodes_in_context(*changes.nodes_in_context);
  if (changes.function_timeout_millis) {
    config.set_function_timeout_millis(*changes.function_timeout_millis);
  }
  if (changes.http_auth) config.set_http_auth(*changes.http_auth);
}

}  // namespace qel::engine
