/*
 * Builds the definitions of the internal and deprecated functions from their tables and finds them
 * by kind. The constructor fills two arrays in row order, and get visits the kind to select an
 * array and index it by enumerator value.
 */
#include "core/expression/functions/registry/function_registry.h"

#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/date_builtins/date_builtins.h"
#include "core/expression/functions/registry/definition_builders.h"
#include "core/expression/functions/registry/signature_types.h"

namespace qel::expression {

namespace {

// Borrows the registry's arrays by reference, so it must not outlive the registry; get uses it
// only as a temporary.
struct Lookup {
  const std::array<FunctionDefinitionPtr, internal_function_count>& internal;
  const std::array<FunctionDefinitionPtr, deprecated_function_count>& deprecated;

  FunctionDefinitionPtr operator()(InternalFunction f) const {
    return internal[static_cast<std::size_t>(f)];
  }
  FunctionDefinitionPtr operator()(DeprecatedFunction f) const {
    return deprecated[static_cast<std::size_t>(f)];
  }
  // std::visit needs an overload for every alternative, so closure functions are answered here
  // with an empty handle, which callers must check for.
  FunctionDefinitionPtr operator()(ClosureFunction) const { return {}; }
};

}  // namespace

using namespace signature_types;

// Row by row from the tables of function_table.h, so each entry holds its own kind's definition.
FunctionRegistry::FunctionRegistry()
    : internal_{QEL_INTERNAL_FUNCTION_TABLE(QEL_BUILTIN_DEFINITION)},
      deprecated_{QEL_DEPRECATED_FUNCTION_TABLE(QEL_BUILTIN_DEFINITION)} {}

FunctionDefinitionPtr FunctionRegistry::get(const FunctionKind& kind) const {
  return std::visit(Lookup{internal_, deprecated_}, kind);
}

const FunctionRegistry& FunctionRegistry::for_this_thread() {
  // Each thread constructs its own copy when it first gets here, and the returned reference is
  // valid only until that thread ends.
  thread_local const FunctionRegistry registry;
  return registry;
}

}  // namespace qel::expression
