/*
 * Turns the code and signatures of a table row into owned implementation and definition objects,
 * choosing the definition class by the number of signatures.
 */
#include "core/expression/functions/registry/definition_builders.h"

#include <utility>

namespace qel::expression {

FunctionImplementationPtr implementation_of(BuiltinFunction function) {
  return FunctionImplementationPtr::adopt(new BuiltinImplementation(function));
}

FunctionDefinitionPtr builtin_definition(std::vector<FunctionSignature> signatures,
                                         FunctionImplementationPtr implementation) {
  if (signatures.size() == 1) {
    // The vector was passed by value, so its element can be emptied by the moves without affecting
    // the caller.
    FunctionSignature& only = signatures.front();
    return FunctionDefinitionPtr::adopt(new SingleSignatureFunction(
        std::move(only.parameters), std::move(only.return_type), std::move(implementation)));
  }
  return FunctionDefinitionPtr::adopt(
      new OverloadedFunction(std::move(signatures), std::move(implementation)));
}

}  // namespace qel::expression
