#include "core/engine/nodes/decision_table/decision_table_trace.h"

#include "core/types/support/expected.h"
#include "core/types/support/shared_text.h"

namespace qel::engine {
namespace {

types::Variable rule_trace_to_variable(const DecisionTableRuleTrace& trace) {
  types::VariableMap entry;
  entry.insert(types::shared_text("index"),
               types::Variable(types::Decimal::from_uint64(trace.index)));
  entry.insert(types::shared_text("reference_map"), types::variable_from_map(trace.reference_map));
  entry.insert(types::shared_text("rule"), types::variable_from_map(trace.rule));
  return types::variable_from_map(std::move(entry));
}

}  // namespace

types::Variable decision_table_trace_to_variable(const DecisionTableTrace& trace) {
  return std::visit(
      support::Overloaded{
          [](const DecisionTableRuleTrace& single) { return rule_trace_to_variable(single); },
          [](const std::vector<DecisionTableRuleTrace>& collected) {
            types::VariableArray entries;
            entries.reserve(collected.size());
            for (const auto& rule : collected) entries.push_back(rule_trace_to_variable(rule));
            return types::variable_from_array(std::move(entries));
          },
      },
      trace.traces);
}

}  // namespace qel::engine
