#pragma once

// The built-in functions by kind: one registry per thread, built on its first lookup and
// read-only afterwards. Closure functions have no definition; they compile to instructions.

#include <array>

#include "core/expression/functions/definition/function_definition.h"
#include "core/expression/functions/function_kind.h"

namespace qel::expression {

class FunctionRegistry {
 public:
  FunctionRegistry();

  // A new handle to the definition; empty for a closure function.
  FunctionDefinitionPtr get(const FunctionKind& kind) const;

  // The registry of the calling thread.
  static const FunctionRegistry& for_this_thread();

 private:
  std::array<FunctionDefinitionPtr, internal_function_count> internal_;
  std::array<FunctionDefinitionPtr, deprecated_function_count> deprecated_;
};

inline FunctionDefinitionPtr function_registry_get(const FunctionKind& kind) {
  return FunctionRegistry::for_this_thread().get(kind);
}

}  // namespace qel::expression
