#pragma once

// DecisionGraph: a decision document made ready for the walk. `initial` is the graph as built
// and never changes; `working` is what validation checks and the walk uses, and what switch
// pruning cuts down. Restoring `working` from `initial` undoes all pruning.

#include <cstdint>
#include <expected>
#include <memory>

#include "core/engine/extensions/node_extensions.h"
#include "core/engine/graph/graph_sets.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

class CompiledDecision;

struct DecisionGraphConfig {
  NodeExtensions extensions;  // handed to every node
  std::shared_ptr<const types::DecisionContent> content;
  // 0 for the decision the caller evaluates, one more for each decision node on the way.
  std::uint8_t iteration = 0;
  std::uint8_t max_depth = 0;  // passed on unchanged to nested decisions
  bool trace = false;          // passed on unchanged to nested decisions
  // The compiled texts of the document's nodes; made for the content when none is given.
  std::shared_ptr<const CompiledDecision> compiled = nullptr;
};

struct DecisionGraph {
  GraphSets initial;
  GraphSets working;
  DecisionGraphConfig config;

  void restore_working() { working = initial; }
};

// Fails only with MissingNode: the first edge, in document order, whose source (checked first)
// or target names no node. Of several nodes with one id, edges join the last of them; the
// others stay in the graph without those edges.
std::expected<DecisionGraph, GraphValidationError> build_decision_graph(DecisionGraphConfig config);

// InvalidInputCount unless exactly one input node is left; CyclicGraph when any directed cycle
// exists, reachable from the input node or not (an edge to itself counts).
std::expected<void, GraphValidationError> validate_decision_graph(const DecisionGraph& graph);

// Whether the sets hold a directed cycle. Iterative, so that graphs of any length are safe.
bool graph_has_cycle(const GraphSets& sets);

}  // namespace qel::engine
