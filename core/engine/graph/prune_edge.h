#pragma once

// Cutting a branch out of the working graph, as a switch does with the edges it did not choose.

#include "core/engine/graph/graph_sets.h"

namespace qel::engine {

// Removes the edge, and the cut spreads: a target left without incoming edges leaves the graph,
// its outgoing edges cut in turn (in outgoing-list order) before it goes; a source left without
// outgoing edges leaves the graph, its incoming edges cut in turn (in incoming-list order) before
// it goes. The target side is done before the source side. A node still fed, or still leading
// somewhere, stays. An edge already gone is left alone.
//
// Iterative, in exactly the order of that recursive description, so that a cut travelling along
// a chain of any length costs heap, not stack.
void prune_edge(GraphSets& sets, EdgeIndex edge);

}  // namespace qel::engine
