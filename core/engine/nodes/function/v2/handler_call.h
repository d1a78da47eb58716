#pragma once

// The steps that run a version-2 node's code in the evaluation's function runtime: the `config`
// global, the declaration of the node's module, the handler call and the read-back of the
// console after a failure. Each runs on the evaluation's thread with the context to itself.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/nodes/function/function_node_records.h"
#include "core/engine/nodes/function/v2/function_runtime.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// A fresh read-only `config` object ({iteration, maxDepth, trace}, none of them enumerable) as
// the global "config".
std::expected<void, FunctionError> set_config_global(FunctionRuntime& runtime,
                                                     std::uint8_t iteration,
                                                     std::uint8_t max_depth, bool trace);

// Compiles the source as a strict module filed under the name; its top level does not run yet.
std::expected<void, FunctionError> declare_node_module(FunctionRuntime& runtime,
                                                       const std::string& module_name,
                                                       std::string_view source);

struct HandlerAnswer {
  std::vector<ConsoleLogEntry> entries;
  types::Variable output;
};

// Imports the module (evaluating it at its first import), calls its `handler` with the input
// and 5, awaits a promise it returns and converts the answer; the console entries are those of
// this call.
asio::awaitable<std::expected<HandlerAnswer, FunctionError>> call_node_handler(
    FunctionRuntime& runtime, std::string module_name, types::Variable input);

// The entries of the global console, or none when it is no console any more.
std::vector<ConsoleLogEntry> read_console_entries(FunctionRuntime& runtime);

}  // namespace qel::engine
