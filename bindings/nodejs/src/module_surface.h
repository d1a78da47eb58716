#pragma once

// The records of the qel module's exported surface, filled once by the initialisers in their
// fixed order.

#include "bindings/nodejs/src/binding/module_records.h"

namespace qel::bindings {

const ModuleRecords& module_records();

}  // namespace qel::bindings
