#pragma once

// The decision-table node: tests the rules of its table against its input and gives the output
// of the first rule that matches (hit policy first; null when none does) or of every rule that
// matches, in rule order (collect). A rule whose cells cannot be evaluated does not match; the
// handler never fails.
//
// All rules of one run share one isolate: a column's field is evaluated once per run, when a
// non-empty cell of the column is first tested, and kept in the isolate's reference map, which
// belongs to this run alone. Cells and fields are run in their kept compiled forms.

#include "core/engine/compiled/compiled_node.h"
#include "core/engine/nodes/decision_table/decision_table_trace.h"
#include "core/engine/nodes/node_context.h"

namespace qel::engine {

using DecisionTableContext = TypedNodeContext<CompiledTable, DecisionTableTrace>;

NodeResult decision_table_handle(DecisionTableContext context);

}  // namespace qel::engine
