#pragma once

// The module init: turns the load-time records into the exports of one environment, gives the
// environment its share of the runtime and arranges for that share to be given back when the
// environment goes away.

#include <node_api.h>

#include "bindings/nodejs/src/binding/module_records.h"

namespace qel::bindings {

// Sets every recorded function and class on `exports` and returns it; on failure throws the
// error (loading the module then fails with it) and returns null.
napi_value initialize_module(napi_env env, napi_value exports,
                             const ModuleRecords& records) noexcept;

}  // namespace qel::bindings
