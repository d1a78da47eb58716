#pragma once

// Version-1 function nodes: a script that defines a global `handler(input, libraries)`, run in an
// engine of its own per call under a fixed limit of 500 ms from the run's start. A glue module
// gives it `console.log` and `main`, which answers the handler's output and the logged entries
// as one JSON text; that text is read back into the node's output and trace.

#include <asio/awaitable.hpp>
#include <cstdint>

#include "core/engine/nodes/function/function_node.h"

namespace qel::engine {

inline constexpr std::uint64_t script_time_limit_millis = 500;

// Runs to its end without waiting for anything: it holds the worker for the whole run.
asio::awaitable<NodeResult> function_node_v1_handle(FunctionV1Context context);

}  // namespace qel::engine
