/*
 * Checks the arguments of a call against one fixed parameter list and reports the parameter and
 * return types as values or as text. check_types gathers its findings in a result instead of
 * stopping at the first mismatch, using the two text helpers to word each message. Types stored in
 * the definition are handed out through variable_type_clone, so parameters_ and return_type_ stay
 * with it.
 */
#include <algorithm>
#include <string>

#include "core/expression/functions/definition/function_definition.h"

namespace qel::expression {

std::string type_display_text(const types::VariableType& type) {
  std::string out;
  types::variable_type_display(type, out);
  return out;
}

std::string not_assignable_text(const types::VariableType& argument, std::string_view parameter) {
  std::string out = "Argument of type `";
  types::variable_type_display(argument, out);
  out += "` is not assignable to parameter of type `";
  out += parameter;
  out += "`.";
  return out;
}

// The return type is filled in even when the check fails, and a count error does not suppress
// argument errors. With two parameters and three arguments, the general error is set and arguments
// 0 and 1 are still checked.
TypeCheckResult SingleSignatureFunction::check_types(
    std::span<const types::VariableType> arguments) const {
  TypeCheckResult result;
  result.return_type = types::variable_type_clone(return_type_);
  if (arguments.size() != parameters_.size()) {
    result.general_error = "Expected `" + std::to_string(parameters_.size()) +
                           "` arguments, got `" + std::to_string(arguments.size()) + "`.";
  }
  // Either list may be the shorter one, so the smaller size keeps both indexings in range.
  const std::size_t examined = std::min(arguments.size(), parameters_.size());
  for (std::size_t i = 0; i < examined; ++i) {
    if (!types::variable_type_satisfies(arguments[i], parameters_[i])) {
      result.argument_errors.emplace_back(
          i, not_assignable_text(arguments[i], type_display_text(parameters_[i])));
    }
  }
  return result;
}

std::optional<types::VariableType> SingleSignatureFunction::param_type(std::size_t index) const {
  if (index >= parameters_.size()) {
    return std::nullopt;
  }
  return types::variable_type_clone(parameters_[index]);
}

std::string SingleSignatureFunction::param_type_text(std::size_t index) const {
  // Past the last parameter the text is "never", where param_type gives nullopt.
  if (index >= parameters_.size()) {
    return "never";
  }
  return type_display_text(parameters_[index]);
}

types::VariableType SingleSignatureFunction::return_type() const {
  return types::variable_type_clone(return_type_);
}

std::string SingleSignatureFunction::return_type_text() const {
  return type_display_text(return_type_);
}

}  // namespace qel::expression
