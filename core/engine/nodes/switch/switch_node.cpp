#include "core/engine/nodes/switch/switch_node.h"

#include "core/engine/compiled/isolate_lease.h"
#include "core/types/support/shared_text.h"

namespace qel::engine {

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

}  // namespace qel::engine
