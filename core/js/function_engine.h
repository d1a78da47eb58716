#pragma once

// The engine half of a function runtime's creation, in its order: the module registry, the
// engine runtime with its memory and stack limits, the registry installed as its module resolver
// and loader, and one full context. The runtime of an evaluation adds its global installers and
// its lock around this.
//
// The runtime and its context take nearly all of the time, and neither depends on what the
// evaluation will import, so they can be made ahead (a `BareEngine`) and completed with the
// registry when an evaluation needs them.

#include <expected>
#include <memory>
#include <vector>

#include "core/js/js_error.h"
#include "core/js/js_runtime.h"
#include "core/js/module_registry.h"

namespace qel::js {

// Members are released in reverse order: the context before the runtime that made it.
struct BareEngine {
  std::shared_ptr<JsRuntime> runtime;
  std::unique_ptr<JsContext> context;
};

struct FunctionEngine {
  ModuleRegistryPtr registry;
  std::shared_ptr<JsRuntime> runtime;
  std::unique_ptr<JsContext> context;
};

// A runtime with its limits and one full context, no JavaScript run in it yet.
std::expected<BareEngine, JsError> create_bare_engine(JsRuntimeLimits limits = {});

// A new registry of these native modules, installed as the bare engine's resolver and loader.
FunctionEngine complete_function_engine(BareEngine bare,
                                        std::vector<NativeModule> native_modules = {});

// A failure at any step releases what was made so far.
std::expected<FunctionEngine, JsError> create_function_engine(
    std::vector<NativeModule> native_modules = {}, JsRuntimeLimits limits = {});

}  // namespace qel::js
