#pragma once

// The graph of a document: its node and edge sets as built from the document, and their
// validation. Both depend on the document alone, so a plan makes them once.

#include <expected>

#include "core/engine/graph/graph_sets.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

// Fails only with MissingNode: the first edge, in document order, whose source (checked first)
// or target names no node. Of several nodes with one id, edges join the last of them; the
// others stay in the graph without those edges.
std::expected<GraphSets, GraphValidationError> build_graph_sets(const types::DecisionContent& content);

// InvalidInputCount unless exactly one input node is left; CyclicGraph when any directed cycle
// exists, reachable from the input node or not (an edge to itself counts).
std::expected<void, GraphValidationError> validate_graph_sets(const GraphSets& sets);

// Whether the sets hold a directed cycle. Iterative, so that graphs of any length are safe.
bool graph_has_cycle(const GraphSets& sets);

}  // namespace qel::engine
