#pragma once

// The run of a version-2 function node: the node's module in the evaluation's shared runtime,
// its `handler` called with the node input under the configured time limit, and the answer or
// the failure as the node's response or error, with the console output as trace data.

#include <asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "core/engine/nodes/function/function_node.h"
#include "core/engine/nodes/function/v2/function_runtime.h"

namespace qel::engine {

asio::awaitable<NodeResult> function_node_v2_handle(FunctionV2Context context);

// The node error of a failed step. When the evaluation traces, its trace is the entries given
// followed by the error line, a JSON string of the error's text timed from the run's start.
NodeError map_function_error(FunctionV2Context& context, FunctionError error,
                             std::vector<ConsoleLogEntry> entries,
                             std::chrono::steady_clock::time_point start);

}  // namespace qel::engine
