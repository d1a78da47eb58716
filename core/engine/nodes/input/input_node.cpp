#include "core/engine/nodes/input/input_node.h"

#include "core/engine/nodes/schema_check/schema_check.h"

namespace qel::engine {

NodeResult input_node_handle(InputNodeContext context) { return pass_checked_input(context); }

}  // namespace qel::engine
