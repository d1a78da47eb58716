#pragma once

// The date methods by kind: one registry per thread, built on its first lookup and read-only
// afterwards. The receiver is every signature's first parameter.

#include <array>

#include "core/expression/functions/definition/function_definition.h"
#include "core/expression/functions/method_kind.h"

namespace qel::expression {

class MethodRegistry {
 public:
  MethodRegistry();

  // A new handle to the method's definition; every method has one.
  FunctionDefinitionPtr get(DateMethod method) const {
    return methods_[static_cast<std::size_t>(method)];
  }

  static const MethodRegistry& for_this_thread();

 private:
  std::array<FunctionDefinitionPtr, date_method_count> methods_;
};

inline FunctionDefinitionPtr method_registry_get(DateMethod method) {
  return MethodRegistry::for_this_thread().get(method);
}

}  // namespace qel::expression
