#include "core/expression/functions/registry/definition_builders.h"

#include <utility>

namespace qel::expression {

FunctionDefinitionPtr single_signature(std::vector<types::VariableType> parameters,
                                       types::VariableType return_type,
                                       FunctionImplementationPtr implementation) {
  return FunctionDefinitionPtr::adopt(new SingleSignatureFunction(
      std::move(parameters), std::move(return_type), std::move(implementation)));
}

FunctionDefinitionPtr overloaded_signatures(std::vector<FunctionSignature> signatures,
                                            FunctionImplementationPtr implementation) {
  return FunctionDefinitionPtr::adopt(
      new OverloadedFunction(std::move(signatures), std::move(implementation)));
}

}  // namespace qel::expression
