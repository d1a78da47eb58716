#pragma once

// Function nodes in the module's evaluations: their JavaScript runs on QuickJS-ng when the
// module is built with that engine.

namespace qel::bindings {

// Registers the JavaScript runner of function nodes for the process. Called by every
// environment that loads the module (the main thread, each worker_thread); the first call
// registers, later ones find it done. Without the engine, or when registering fails, function
// nodes keep failing with the engine's "no JavaScript engine is registered".
void register_function_nodes() noexcept;

}  // namespace qel::bindings
