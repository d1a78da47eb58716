#include "core/expression/functions/registry/method_registry.h"

#include "core/expression/functions/date_builtins/date_builtins.h"
#include "core/expression/functions/registry/definition_builders.h"
#include "core/expression/functions/registry/signature_types.h"

namespace qel::expression {

using namespace signature_types;

// Row by row from the table of method_table.h, so each entry holds its own method's definition.
MethodRegistry::MethodRegistry() : methods_{QEL_DATE_METHOD_TABLE(QEL_BUILTIN_DEFINITION)} {}

const MethodRegistry& MethodRegistry::for_this_thread() {
  thread_local const MethodRegistry registry;
  return registry;
}

}  // namespace qel::expression
