#pragma once

// overrideConfig: changes the process-wide engine configuration from JavaScript.

#include "bindings/nodejs/src/binding/module_records.h"

namespace qel::bindings {

// Entry 1 of the surface: the function overrideConfig.
void record_override_config(ModuleRecords& records);

}  // namespace qel::bindings
