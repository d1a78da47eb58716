// The entry Node.js calls for every environment that loads qel.node.

#include <node_api.h>

#include "bindings/nodejs/src/binding/module_init.h"
#include "bindings/nodejs/src/function_nodes.h"
#include "bindings/nodejs/src/module_surface.h"

NAPI_MODULE_INIT() {
  qel::bindings::register_function_nodes();
  return qel::bindings::initialize_module(env, exports, qel::bindings::module_records());
}
