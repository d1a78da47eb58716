#pragma once

// The native module "qel" of version-2 function code (the expression language and the
// evaluation of another decision) and the installer of the global `__evaluate`.

#include <memory>

#include "core/js/module_registry.h"
#include "core/engine/nodes/function/v2/function_runtime.h"

namespace qel::engine {

class Loader;
class CustomNodeAdapter;
class EvaluationBudget;

// The registry entry that makes the module at its first import: exports evaluateExpression,
// evaluateUnaryExpression, evaluate and default (an object holding the three).
js::NativeModule qel_native_module();

// Installs `__evaluate`, bound to the loader and adapter, when the runtime is created; does
// nothing before a handler call. What it evaluates counts against the evaluation's budget.
GlobalInstaller evaluate_installer(std::shared_ptr<Loader> loader,
                                   std::shared_ptr<CustomNodeAdapter> adapter,
                                   std::shared_ptr<EvaluationBudget> budget);

}  // namespace qel::engine
