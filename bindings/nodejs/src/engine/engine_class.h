#pragma once

// QelEngine: evaluates decisions by key through the caller's `loader`, hands custom nodes to the
// caller's `customHandler`, and makes QelDecision objects from documents.

#include "bindings/nodejs/src/binding/module_records.h"

namespace qel::bindings {

// Entries 6 and 7: the type, then constructor, createDecision, dispose, evaluate, getDecision,
// safeEvaluate, safeGetDecision.
void record_engine_type(ModuleRecords& records);
void record_engine_members(ModuleRecords& records);

}  // namespace qel::bindings
