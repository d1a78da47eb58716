#include "bindings/nodejs/src/function_nodes.h"

#include <new>

#if QEL_FUNCTION_NODE_ENGINE
#include "core/engine/nodes/function/v2/javascript_runner.h"
#endif

namespace qel::bindings {

void register_function_nodes() noexcept {
#if QEL_FUNCTION_NODE_ENGINE
  // A function-local static is initialised once even when environments on several threads
  // load the module at the same moment; a failed attempt leaves it to the next load.
  try {
    static const bool registered = (engine::register_javascript_function_nodes(), true);
    static_cast<void>(registered);
  } catch (const std::bad_alloc&) {
  }
#endif
}

}  // namespace qel::bindings
