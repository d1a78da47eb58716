#pragma once

// What a traced decision table records of the rules that matched: the rule's position, the
// column values its input columns were tested against, and its cells.

#include <cstdint>
#include <variant>
#include <vector>

#include "core/types/variable/variable.h"

namespace qel::engine {

struct DecisionTableRuleTrace {
  // Counted from 0 over all rules, matching or not.
  std::uint64_t index = 0;
  // Field text → column value, for every input column with a field.
  types::VariableMap reference_map;
  // "_id", "_description" when the rule has one, and "<field>[<column id>]" → the cell text.
  types::VariableMap rule;
};

// Single is written by the hit policy first, Collect by collect; a fresh slot holds an empty
// Collect.
struct DecisionTableTrace {
  std::variant<std::vector<DecisionTableRuleTrace>, DecisionTableRuleTrace> traces;
};

// Single: {"index", "reference_map", "rule"}; Collect: an array of those, in rule order.
types::Variable decision_table_trace_to_variable(const DecisionTableTrace& trace);

inline types::Variable trace_data_to_variable(const DecisionTableTrace& trace) {
  return decision_table_trace_to_variable(trace);
}

}  // namespace qel::engine
