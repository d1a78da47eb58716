#include "core/engine/nodes/node_context.h"

#include "core/engine/config/engine_config.h"
#include "core/engine/extensions/graph_config.h"

namespace qel::engine {

NodeContext new_node_context(const DecisionGraphConfig& config, const types::DecisionNode& node,
                             types::Variable input) {
  const EngineConfig& settings = engine_config();
  NodeContext context{{node.id, node.name, std::move(input),
                       NodeContextConfig{settings.function_timeout_millis(), config.max_depth,
                                         config.trace},
                       config.extensions, config.iteration},
                      std::nullopt};
  if (config.trace) context.trace_data.emplace();
  return context;
}

}  // namespace qel::engine
