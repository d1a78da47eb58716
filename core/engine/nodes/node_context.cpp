#include "core/engine/nodes/node_context.h"

#include "core/engine/engine/engine_config.h"
#include "core/engine/walk/decision_graph.h"

namespace qel::engine {

NodeContext new_node_context(const DecisionGraphConfig& config, const types::DecisionNode& node,
                             types::Variable input) {
  const EngineConfig& settings = engine_config();
  NodeContext context{node.id,
                      node.name,
                      std::move(input),
                      std::nullopt,
                      NodeContextConfig{settings.function_timeout_millis(), config.max_depth,
                                        config.trace, settings.nodes_in_context(),
                                        settings.http_auth()},
                      config.extensions,
                      config.iteration};
  if (config.trace) context.trace_data.emplace();
  return context;
}

}  // namespace qel::engine
