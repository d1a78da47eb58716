#pragma once

// Reading the contents of decision-table and switch nodes from a node's "content" member.

#include "core/types/decision/content_reading.h"
#include "core/types/decision/table_content.h"
#include "core/types/decision/untyped_value.h"

namespace qel::types {

// An object only. The four table members are required; the transform attributes are read from
// the other members once all four are there.
ContentRead<DecisionTableContent> read_decision_table_content(UntypedValue&& value);

// An object, or the array [hitPolicy, statements]; the hit policy defaults to First.
ContentRead<SwitchNodeContent> read_switch_node_content(UntypedValue&& value);

}  // namespace qel::types
