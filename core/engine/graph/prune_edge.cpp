#include "core/engine/graph/prune_edge.h"

#include <cstdint>
#include <vector>

namespace qel::engine {
namespace {

std::vector<EdgeIndex> collect(const GraphSets::EdgeList& list) {
  return std::vector<EdgeIndex>(list.begin(), list.end());
}

// One level of the cascade: the edge is removed; then its target side, then its source side.
struct Cut {
  enum class Step : std::uint8_t { CheckTarget, CutAfterTarget, CheckSource, CutBeforeSource };
  NodeIndex source;
  NodeIndex target;
  Step step = Step::CheckTarget;
  std::vector<EdgeIndex> edges;  // the side's edges, collected before any is cut
  std::size_t next = 0;
};

}  // namespace

void prune_edge(GraphSets& sets, EdgeIndex first) {
  std::vector<Cut> cuts;
  auto begin_cut = [&](EdgeIndex edge) {
    if (sets.edge(edge) == nullptr) return;
    const NodeIndex source = sets.edge_source(edge);
    const NodeIndex target = sets.edge_target(edge);
    sets.remove_edge(edge);
    cuts.push_back(Cut{source, target, Cut::Step::CheckTarget, {}, 0});
  };
  begin_cut(first);
  while (!cuts.empty()) {
    Cut& cut = cuts.back();
    switch (cut.step) {
      case Cut::Step::CheckTarget:
        if (sets.incoming(cut.target).empty()) {
          cut.edges = collect(sets.outgoing(cut.target));
          cut.step = Cut::Step::CutAfterTarget;
        } else {
          cut.step = Cut::Step::CheckSource;
        }
        break;
      case Cut::Step::CutAfterTarget:
        if (cut.next < cut.edges.size()) {
          begin_cut(cut.edges[cut.next++]);  // may move `cut`: nothing of it is used after this
        } else {
          sets.remove_node(cut.target);
          cut.edges.clear();
          cut.next = 0;
          cut.step = Cut::Step::CheckSource;
        }
        break;
      case Cut::Step::CheckSource:
        if (sets.outgoing(cut.source).empty()) {
          cut.edges = collect(sets.incoming(cut.source));
          cut.step = Cut::Step::CutBeforeSource;
        } else {
          cuts.pop_back();
        }
        break;
      case Cut::Step::CutBeforeSource:
        if (cut.next < cut.edges.size()) {
          begin_cut(cut.edges[cut.next++]);
        } else {
          sets.remove_node(cut.source);
          cuts.pop_back();
        }
        break;
    }
  }
}

}  // namespace qel::engine
