#pragma once

// The two shapes in which the registries write a built-in's definition: one signature, or
// several overloads tried in order.

#include <vector>

#include "core/expression/functions/definition/function_definition.h"
#include "core/types/variable_type/variable_type.h"

namespace qel::expression {

FunctionDefinitionPtr single_signature(std::vector<types::VariableType> parameters,
                                       types::VariableType return_type,
                                       FunctionImplementationPtr implementation);

FunctionDefinitionPtr overloaded_signatures(std::vector<FunctionSignature> signatures,
                                            FunctionImplementationPtr implementation);

}  // namespace qel::expression
