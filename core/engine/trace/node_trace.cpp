#include "core/engine/trace/node_trace.h"

#include <variant>

#include "core/engine/trace/duration_text.h"
#include "core/types/support/shared_text.h"

namespace qel::engine {
namespace {

using types::Variable;

// The member names of an entry, made once per thread: a traced evaluation writes them for every
// node.
struct EntryKeys {
  types::SharedTextPtr input = types::shared_text("input");
  types::SharedTextPtr output = types::shared_text("output");
  types::SharedTextPtr name = types::shared_text("name");
  types::SharedTextPtr id = types::shared_text("id");
  types::SharedTextPtr performance = types::shared_text("performance");
  types::SharedTextPtr trace_data = types::shared_text("traceData");
  types::SharedTextPtr order = types::shared_text("order");
};

const EntryKeys& entry_keys() {
  static thread_local const EntryKeys keys;
  return keys;
}

}  // namespace

void TraceMap::record(NodeTrace entry) {
  entry.order = static_cast<std::uint32_t>(entries_.size());
  types::SharedTextPtr key = types::shared_text(entry.id.view());
  entries_.insert(std::move(key), std::move(entry));
}

Variable TraceMap::to_variable() const {
  types::VariableMap members(entries_.size());
  for (const auto& [id, entry] : entries_) members.insert(id, node_trace_to_variable(entry));
  return types::variable_from_map(std::move(members));
}

Variable node_trace_to_variable(const NodeTrace& entry) {
  const EntryKeys& keys = entry_keys();
  types::VariableMap members(7);
  members.insert(keys.input, entry.input);
  members.insert(keys.output, entry.output);
  members.insert(keys.name, types::variable_from_str(entry.name.view()));
  members.insert(keys.id, types::variable_from_str(entry.id.view()));
  members.insert(keys.performance, types::variable_from_str(entry.performance));
  members.insert(keys.trace_data, entry.trace_data.value_or(Variable()));
  members.insert(keys.order, Variable(types::Decimal::from_uint64(entry.order)));
  return types::variable_from_map(std::move(members));
}

void record_node_trace(std::optional<TraceMap>& trace, const types::DecisionNode& node,
                       Variable plain_input, const NodeResult& result,
                       std::chrono::nanoseconds elapsed) {
  if (!trace || std::holds_alternative<types::SwitchNodeContent>(node.kind)) return;
  NodeTrace entry;
  if (!std::holds_alternative<types::InputNodeContent>(node.kind)) {
    entry.input = std::move(plain_input);
  }
  if (result) {
    entry.trace_data = result->trace_data;
    if (!std::holds_alternative<types::OutputNodeContent>(node.kind)) {
      entry.output = result->output;
    }
  } else {
    entry.trace_data = result.error().trace;
  }
  entry.name = node.name;
  entry.id = node.id;
  entry.performance = duration_text(elapsed);
  trace->record(std::move(entry));
}

}  // namespace qel::engine
