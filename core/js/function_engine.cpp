#include "core/js/function_engine.h"

#include <utility>

#include "core/types/support/expected.h"

namespace qel::js {

std::expected<FunctionEngine, JsError> create_function_engine(
    std::vector<NativeModule> native_modules, JsRuntimeLimits limits) {
  FunctionEngine engine;
  engine.registry = new_module_registry(std::move(native_modules));
  QEL_ASSIGN_OR_RETURN(engine.runtime, JsRuntime::create(limits));
  install_module_registry(*engine.runtime, engine.registry);
  QEL_ASSIGN_OR_RETURN(engine.context, JsContext::create(engine.runtime));
  return engine;
}

}  // namespace qel::js
