#include "core/engine/graph/prune_edge.h"

#include <cstddef>
#include <vector>

namespace qel::engine {
namespace {

// One cut in progress: its edge is gone; its target's outgoing edges, then its source's
// incoming edges, are being cut in turn.
struct Cut {
  enum class Side : unsigned char { Target, Source };
  NodeIndex source = no_graph_index;
  NodeIndex target = no_graph_index;
  Side side = Side::Target;
  std::vector<EdgeIndex> pending;  // the edges of the current side still to cut
  std::size_t next = 0;
};

std::vector<EdgeIndex> collect(GraphSets::EdgeList list) { return {list.begin(), list.end()}; }

}  // namespace

void prune_edge(GraphSets& working, EdgeIndex first) {
  std::vector<Cut> cuts;
  // Starts a cut of `edge` when it is still there: removes it and lines up its target's side.
  const auto begin_cut = [&](EdgeIndex edge) {
    if (working.edge(edge) == nullptr) return;
    Cut cut;
    cut.source = working.edge_source(edge);
    cut.target = working.edge_target(edge);
    working.remove_edge(edge);
    if (working.incoming(cut.target).empty()) cut.pending = collect(working.outgoing(cut.target));
    cuts.push_back(std::move(cut));
  };
  begin_cut(first);
  while (!cuts.empty()) {
    Cut& cut = cuts.back();
    if (cut.next < cut.pending.size()) {
      const EdgeIndex edge = cut.pending[cut.next++];
      begin_cut(edge);  // may grow `cuts`: `cut` is not used again in this round
      continue;
    }
    if (cut.side == Cut::Side::Target) {
      // The target side is done: a target left without incoming edges goes (a nested cut may
      // have removed it already). Then the source side, looked at only now.
      if (working.incoming(cut.target).empty()) working.remove_node(cut.target);
      cut.side = Cut::Side::Source;
      cut.next = 0;
      cut.pending.clear();
      if (working.outgoing(cut.source).empty()) cut.pending = collect(working.incoming(cut.source));
      continue;
    }
    if (working.outgoing(cut.source).empty()) {
      working.remove_node(cut.source);
    }
    cuts.pop_back();
  }
}

}  // namespace qel::engine
