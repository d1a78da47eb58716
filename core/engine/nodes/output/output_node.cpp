#include "core/engine/nodes/output/output_node.h"

#include "core/engine/nodes/schema_check/schema_check.h"

namespace qel::engine {

NodeResult output_node_handle(OutputNodeContext context) { return pass_checked_input(context); }

}  // namespace qel::engine
