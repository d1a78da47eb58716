#include "core/js/function_engine.h"

#include <utility>

#include "core/types/support/expected.h"

namespace qel::js {

std::expected<BareEngine, JsError> create_bare_engine(JsRuntimeLimits limits) {
  BareEngine bare;
  QEL_ASSIGN_OR_RETURN(bare.runtime, JsRuntime::create(limits));
  QEL_ASSIGN_OR_RETURN(bare.context, JsContext::create(bare.runtime));
  return bare;
}

FunctionEngine complete_function_engine(BareEngine bare, std::vector<NativeModule> native_modules) {
  FunctionEngine engine;
  engine.registry = new_module_registry(std::move(native_modules));
  install_module_registry(*bare.runtime, engine.registry);
  engine.runtime = std::move(bare.runtime);
  engine.context = std::move(bare.context);
  return engine;
}

std::expected<FunctionEngine, JsError> create_function_engine(
    std::vector<NativeModule> native_modules, JsRuntimeLimits limits) {
  QEL_ASSIGN_OR_RETURN(BareEngine bare, create_bare_engine(limits));
  return complete_function_engine(std::move(bare), std::move(native_modules));
}

}  // namespace qel::js
