#pragma once

// The function node: runs the document author's JavaScript. The node's content tells the
// version: a bare script text is version 1, an object (source and omitNodes) version 2. The
// dispatch builds the chosen version's context (a trace slot holding an empty log list when the
// evaluation traces) and hands it to the FunctionNodeRunner reached through the evaluation's
// NodeExtensions; the runner's answer is the node's result, unchanged.
//
// The JavaScript engine registers its runner once for the process. Until one is registered,
// every function node fails with "Function nodes cannot run: no JavaScript engine is
// registered".

#include <asio/awaitable.hpp>
#include <memory>

#include "core/engine/nodes/function/function_node_records.h"
#include "core/engine/nodes/node_context.h"

namespace qel::engine {

using FunctionNodeContext = TypedNodeContext<types::FunctionNodeContent>;
using FunctionV1Context = TypedNodeContext<types::SharedString, FunctionV1Logs>;
using FunctionV2Context = TypedNodeContext<types::FunctionContent, FunctionV2Logs>;

// The two version handlers of the JavaScript function nodes. Both are awaited on the
// evaluation's worker thread; a runner is shared by every evaluation of the process.
class FunctionNodeRunner {
 public:
  virtual ~FunctionNodeRunner() = default;
  virtual asio::awaitable<NodeResult> function_node_v1_handle(FunctionV1Context context) = 0;
  virtual asio::awaitable<NodeResult> function_node_v2_handle(FunctionV2Context context) = 0;
};

inline constexpr std::string_view no_function_node_runner_text =
    "Function nodes cannot run: no JavaScript engine is registered";

// The runner that new NodeExtensions carry from now on; null goes back to failing every
// function node.
void register_function_node_runner(std::shared_ptr<FunctionNodeRunner> runner);
// The registered runner, or the one that fails every function node.
std::shared_ptr<FunctionNodeRunner> registered_function_node_runner();

asio::awaitable<NodeResult> function_node_handle(FunctionNodeContext context);

}  // namespace qel::engine
