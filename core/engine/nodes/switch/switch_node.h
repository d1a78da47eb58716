#pragma once

// The switch node's own part: which statements hold on its input, and the trace data that
// names them. The walk decides a switch with it the first time it takes the switch, and cuts
// the branches it does not choose (walk/switch_decision.h).
//
// Only the boolean true holds: any other value, and any failure to evaluate a condition, is a
// statement that does not hold. An empty condition always holds.

#include <vector>

#include "core/engine/compiled/compiled_node.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// The ids of the statements that hold, in statement order; with the first hit policy, the
// first one only.
std::vector<types::SharedString> chosen_statements(const CompiledSwitch& compiled,
                                                   types::Variable input);

// {"statements": [{"id": id}, ...]}, in the order of `chosen`.
types::Variable switch_trace_data(const std::vector<types::SharedString>& chosen);

}  // namespace qel::engine
