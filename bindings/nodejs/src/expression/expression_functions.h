#pragma once

// The six exported expression and template functions: a synchronous form that works on the
// JavaScript thread, and a promise form that works on the runtime. Each initialiser records one
// function for the module's surface.

#include "bindings/nodejs/src/binding/module_records.h"

namespace qel::bindings {

void record_evaluate_expression_sync(ModuleRecords& records);
void record_evaluate_unary_expression_sync(ModuleRecords& records);
void record_render_template_sync(ModuleRecords& records);
void record_evaluate_expression(ModuleRecords& records);
void record_evaluate_unary_expression(ModuleRecords& records);
void record_render_template(ModuleRecords& records);

}  // namespace qel::bindings
