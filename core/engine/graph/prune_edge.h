#pragma once

// prune_edge: cuts an edge from a graph's working sets, and with it what the cut leaves
// stranded. A node that loses its last incoming edge goes with its outgoing edges, so the cut
// travels downstream; a node that loses its last outgoing edge goes with its incoming edges, so
// it travels back upstream. A node still fed (or still leading somewhere) stays.
//
// The cascade is kept on a list of its own rather than on the call stack, so a chain of any
// length is cut without running out of stack; the order of the cuts is that of cutting the
// edges one inside the other.

#include "core/engine/graph/graph_sets.h"

namespace qel::engine {

// Cutting an edge that is already gone does nothing.
void prune_edge(GraphSets& working, EdgeIndex edge);

}  // namespace qel::engine
