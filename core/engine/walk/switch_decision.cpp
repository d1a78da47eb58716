#include "core/engine/walk/switch_decision.h"

#include <algorithm>

#include "core/engine/graph/prune_edge.h"
#include "core/engine/nodes/switch/switch_node.h"
#include "core/engine/trace/duration_text.h"
#include "core/engine/walk/graph_walker.h"

namespace qel::engine {
namespace {

using types::SharedString;
using types::Variable;

bool carries_chosen(const types::DecisionEdge& edge, const std::vector<SharedString>& chosen) {
  if (!edge.source_handle) return false;
  return std::any_of(chosen.begin(), chosen.end(), [&](const SharedString& id) {
    return id.view() == edge.source_handle->view();
  });
}

}  // namespace

bool decide_switch(const GraphWalker& walker, DecisionGraph& graph, std::optional<TraceMap>& trace,
                   NodeIndex index, std::chrono::steady_clock::time_point step_start) {
  NodeInput input = walker.node_input(graph, index);
  const std::shared_ptr<const CompiledNode> compiled =
      compiled_node(graph.plan(), index);
  std::vector<SharedString> chosen;
  if (const auto* conditions = std::get_if<CompiledSwitch>(&compiled->kind)) {
    chosen = chosen_statements(*conditions, std::move(input.input));
  }
  const types::DecisionNode& node = *graph.working().node(index);
  if (trace) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - step_start);
    trace->record(NodeTrace{input.plain, input.plain, node.name, node.id,
                            duration_text(std::max(std::chrono::nanoseconds(0), elapsed)),
                            switch_trace_data(chosen), 0});
  }
  std::vector<EdgeIndex> cut;
  for (const EdgeIndex edge : graph.working().outgoing(index)) {
    if (!carries_chosen(*graph.working().edge(edge), chosen)) cut.push_back(edge);
  }
  if (cut.empty()) return false;
  GraphSets& working = graph.working_to_prune();
  for (const EdgeIndex edge : cut) prune_edge(working, edge);
  return !cut.empty();
}

}  // namespace qel::engine
