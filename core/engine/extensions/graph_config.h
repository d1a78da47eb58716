#pragma once

// DecisionGraphConfig: what one evaluation of a decision's graph is made from, and what every
// node of it is handed: the shared handles, the document, the nesting level and the options
// that nested decisions take on unchanged.

#include <cstdint>
#include <memory>

#include "core/engine/extensions/node_extensions.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

struct DecisionGraphConfig {
  NodeExtensions extensions;  // handed to every node
  std::shared_ptr<const types::DecisionContent> content;
  // 0 for the decision the caller evaluates, one more for each decision node on the way.
  std::uint8_t iteration = 0;
  std::uint8_t max_depth = 0;  // passed on unchanged to nested decisions
  bool trace = false;          // passed on unchanged to nested decisions
};

}  // namespace qel::engine
