#include "bindings/nodejs/src/module_surface.h"

#include "bindings/nodejs/src/content/decision_content_class.h"
#include "bindings/nodejs/src/decision/decision_class.h"
#include "bindings/nodejs/src/engine/engine_class.h"
#include "bindings/nodejs/src/engine/override_config.h"
#include "bindings/nodejs/src/expression/expression_functions.h"
#include "bindings/nodejs/src/types/handler_request_class.h"

namespace qel::bindings {
namespace {

using Initialiser = void (*)(ModuleRecords&);

// One initialiser per entry of the exported surface, in this order. The order is what callers
// see: it fixes the property order of each class (a class is recorded first from its type, with
// no properties, then with its members). Entries still to come are marked where they belong.
constexpr Initialiser initialisers[] = {
    record_override_config,           // 1
    record_decision_content_type,     // 2
    record_decision_content_members,  // 3
    record_decision_type,             // 4
    record_decision_members,          // 5
    record_engine_type,               // 6
    record_engine_members,            // 7
    record_evaluate_expression_sync,        // 8
    record_evaluate_unary_expression_sync,  // 9
    record_render_template_sync,            // 10
    record_evaluate_expression,             // 11
    record_evaluate_unary_expression,       // 12
    record_render_template,                 // 13
    record_handler_request_type,            // 14
    record_handler_request_members,         // 15
};

ModuleRecords build_records() {
  ModuleRecords records;
  for (Initialiser initialise : initialisers) initialise(records);
  return records;
}

}  // namespace

const ModuleRecords& module_records() {
  static const ModuleRecords records = build_records();
  return records;
}

}  // namespace qel::bindings
