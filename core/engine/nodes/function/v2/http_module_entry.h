#pragma once

// The module "http" as a function runtime offers it: requests come back through the runtime's
// inbox, so their promises settle only while a step of that runtime drives the context, on the
// evaluation's thread, and a step awaiting one waits for it within the node's time limit.

#include <memory>

#include "core/js/module_registry.h"
#include "core/engine/nodes/function/v2/spawned_tasks.h"

namespace qel::engine {

// Signing follows the engine configuration's httpAuth, read for each request.
js::NativeModule http_module_entry(std::shared_ptr<SpawnedTasks::Inbox> inbox);

}  // namespace qel::engine
