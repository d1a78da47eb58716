#pragma once

// The function-node runner of the QuickJS-ng engine, registered for the process in place of the
// runner that fails every function node.

namespace qel::engine {

// Registers the runner; NodeExtensions made afterwards carry it. Safe to call more than once.
void register_javascript_function_nodes();

}  // namespace qel::engine
