#include "core/engine/walk/switch_decision.h"

#include <algorithm>

#include "core/engine/compiled/isolate_lease.h"
#include "core/engine/graph/prune_edge.h"
#include "core/engine/trace/duration_text.h"
#include "core/engine/walk/graph_walker.h"
#include "core/types/support/shared_text.h"

namespace qel::engine {
namespace {

using types::SharedString;
using types::Variable;

std::vector<SharedString> chosen_statements(const CompiledSwitch& compiled, Variable input) {
  std::vector<SharedString> chosen;
  const auto& statements = *compiled.content->statements;
  const bool first_only = compiled.content->hit_policy == types::SwitchStatementHitPolicy::First;
  IsolateLease isolate;
  isolate->set_environment(std::move(input));
  for (std::size_t i = 0; i < statements.size(); ++i) {
    bool holds = true;
    if (const auto& condition = compiled.conditions[i]) {
      const auto value = condition->run(*isolate);
      holds = value && value->as_bool() != nullptr && *value->as_bool();
    }
    if (!holds) continue;
    chosen.push_back(statements[i].id);
    if (first_only) break;
  }
  return chosen;
}

bool carries_chosen(const types::DecisionEdge& edge, const std::vector<SharedString>& chosen) {
  if (!edge.source_handle) return false;
  return std::any_of(chosen.begin(), chosen.end(), [&](const SharedString& id) {
    return id.view() == edge.source_handle->view();
  });
}

}  // namespace

Variable switch_trace_data(const std::vector<SharedString>& chosen) {
  types::VariableArray statements;
  statements.reserve(chosen.size());
  for (const SharedString& id : chosen) {
    types::VariableMap statement;
    statement.insert(types::shared_text("id"), types::variable_from_str(id.view()));
    statements.push_back(types::variable_from_map(std::move(statement)));
  }
  types::VariableMap data;
  data.insert(types::shared_text("statements"), types::variable_from_array(std::move(statements)));
  return types::variable_from_map(std::move(data));
}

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
