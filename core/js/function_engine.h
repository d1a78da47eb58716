#pragma once

// The engine half of a function runtime's creation, in its order: the module registry, the
// engine runtime with its memory and stack limits, the registry installed as its module resolver
// and loader, and one full context. The runtime of an evaluation adds its global installers and
// its lock around this.

#include <expected>
#include <memory>
#include <vector>

#include "core/js/js_error.h"
#include "core/js/js_runtime.h"
#include "core/js/module_registry.h"

namespace qel::js {

// Members are released in reverse order: the context before the runtime that made it.
struct FunctionEngine {
  ModuleRegistryPtr registry;
  std::shared_ptr<JsRuntime> runtime;
  std::unique_ptr<JsContext> context;
};

// A failure at any step releases what was made so far.
std::expected<FunctionEngine, JsError> create_function_engine(
    std::vector<NativeModule> native_modules = {}, JsRuntimeLimits limits = {});

}  // namespace qel::js
