#include "core/engine/nodes/function/function_node_records.h"

#include "core/engine/errors/boxed_error.h"
#include "core/types/support/shared_text.h"
#include "core/types/variable/json_conversion.h"

namespace qel::engine {
namespace {

using types::Variable;

Variable log_object(types::VariableArray entries) {
  types::VariableMap log;
  log.insert(types::shared_text("log"), types::variable_from_array(std::move(entries)));
  return types::variable_from_map(std::move(log));
}

}  // namespace

Variable console_logs_to_variable(const std::vector<ConsoleLogEntry>& entries) {
  types::VariableArray items;
  items.reserve(entries.size());
  for (const ConsoleLogEntry& entry : entries) {
    types::VariableArray lines;
    lines.reserve(entry.lines.size());
    for (const std::string& line : entry.lines) lines.push_back(types::variable_from_str(line));
    types::VariableMap item;
    item.insert(types::shared_text("lines"), types::variable_from_array(std::move(lines)));
    item.insert(types::shared_text("msSinceRun"),
                Variable(types::Decimal::from_uint64(entry.ms_since_run)));
    items.push_back(types::variable_from_map(std::move(item)));
  }
  return log_object(std::move(items));
}

const std::string& FunctionNodeError::display() const noexcept {
  return std::visit([](const auto& error) -> const std::string& { return error.message; },
                    variant_);
}

std::string FunctionNodeError::debug() const {
  const char* name = std::holds_alternative<Caught>(variant_) ? "Caught" : "Runtime";
  return std::string(name) + "(" + quoted_debug_text(display()) + ")";
}

Variable trace_data_to_variable(const FunctionV1Logs& logs) {
  types::VariableArray items;
  items.reserve(logs.items.size());
  for (const types::JsonValue& item : logs.items) {
    // Every JSON value has a Variable form; a failure would leave the item out.
    if (auto converted = types::variable_from_json_ref(item)) items.push_back(std::move(*converted));
  }
  return log_object(std::move(items));
}

Variable trace_data_to_variable(const FunctionV2Logs& logs) {
  return console_logs_to_variable(logs.entries);
}

}  // namespace qel::engine
