/*
 * Answers type questions for a function with several signatures. The check takes the first
 * signature whose parameters accept the arguments; if there is none, it reports the arguments that
 * no signature accepts at their position and lists the overloads. The parameter and return queries
 * fold all signatures into one answer, either as a merged type or as a joined text, and the two
 * forms can differ.
 */
#include <algorithm>
#include <string>

#include "core/expression/functions/definition/function_definition.h"

namespace qel::expression {

namespace {

// Distinct texts in the order they first appear, joined by " | ".
std::string join_distinct(const std::vector<std::string>& texts) {
  // The views point into texts, which must stay unchanged while they are in use.
  std::vector<std::string_view> seen;
  std::string out;
  for (const std::string& text : texts) {
    if (std::ranges::find(seen, text) != seen.end()) {
      continue;
    }
    if (!seen.empty()) {
      out += " | ";
    }
    out += text;
    seen.push_back(text);
  }
  return out;
}

}  // namespace

std::uint32_t OverloadedFunction::required_param_count() const noexcept {
  // The minimum of an empty range is undefined, so this case has to leave first.
  if (signatures_.empty()) {
    return 0;
  }
  const auto fewest = std::ranges::min(signatures_, {}, [](const FunctionSignature& s) {
                        return s.parameters.size();
                      }).parameters.size();
  return static_cast<std::uint32_t>(fewest);
}

std::uint32_t OverloadedFunction::optional_param_count() const noexcept {
  // One signature has no spread between fewest and most parameters, and an empty list must not
  // reach the maximum below.
  if (signatures_.size() < 2) {
    return 0;
  }
  const auto most = std::ranges::max(signatures_, {}, [](const FunctionSignature& s) {
                      return s.parameters.size();
                    }).parameters.size();
  return static_cast<std::uint32_t>(most) - required_param_count();
}

TypeCheckResult OverloadedFunction::check_types(
    std::span<const types::VariableType> arguments) const {
  TypeCheckResult result;
  result.return_type = types::VariableType::Null{};
  if (signatures_.empty()) {
    result.general_error = "No implementation";
    return result;
  }
  const std::size_t fewest = required_param_count();
  const std::size_t most = fewest + optional_param_count();
  // The arity text does not end the check. It stays if a signature matches below and is replaced
  // by the overload list if none does.
  if (arguments.size() < fewest || arguments.size() > most) {
    result.general_error = "Expected `" + std::to_string(fewest) + " - " + std::to_string(most) +
                           "` arguments, got `" + std::to_string(arguments.size()) + "`.";
  }

  for (const FunctionSignature& signature : signatures_) {
    // Only the shared leading positions are compared: a signature with one parameter can match a
    // call with three arguments, and a call without arguments matches the first signature.
    const std::size_t examined = std::min(signature.parameters.size(), arguments.size());
    bool matches = true;
    for (std::size_t j = 0; j < examined && matches; ++j) {
      matches = types::variable_type_satisfies(arguments[j], signature.parameters[j]);
    }
    if (matches) {
      result.return_type = types::variable_type_clone(signature.return_type);
      return result;
    }
  }

  // An argument is listed only if no signature accepts it at its position. For (string, number)
  // and (number, string) called with two strings, each position is accepted by one of them, so the
  // list stays empty and only the general error tells of the failure.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool satisfied = std::ranges::any_of(signatures_, [&](const FunctionSignature& s) {
      return i < s.parameters.size() && types::variable_type_satisfies(arguments[i], s.parameters[i]);
    });
    if (!satisfied) {
      result.argument_errors.emplace_back(i, not_assignable_text(arguments[i], param_type_text(i)));
    }
  }
  std::string overloads = "No function overload matches provided arguments. Available overloads:";
  for (const FunctionSignature& signature : signatures_) {
    overloads += "\n`(";
    for (std::size_t j = 0; j < signature.parameters.size(); ++j) {
      if (j != 0) {
        overloads += ", ";
      }
      types::variable_type_display(signature.parameters[j], overloads);
    }
    overloads += ") -> ";
    types::variable_type_display(signature.return_type, overloads);
    overloads += '`';
  }
  result.general_error = std::move(overloads);
  return result;
}

std::optional<types::VariableType> OverloadedFunction::param_type(std::size_t index) const {
  std::optional<types::VariableType> merged;
  for (const FunctionSignature& signature : signatures_) {
    // Signatures too short for this index are left out; if all are, the result has no value.
    if (index >= signature.parameters.size()) {
      continue;
    }
    const types::VariableType& parameter = signature.parameters[index];
    merged = merged ? types::variable_type_merge(*merged, parameter)
                    : types::variable_type_clone(parameter);
  }
  return merged;
}

std::string OverloadedFunction::param_type_text(std::size_t index) const {
  std::vector<std::string> texts;
  for (const FunctionSignature& signature : signatures_) {
    if (index < signature.parameters.size()) {
      texts.push_back(type_display_text(signature.parameters[index]));
    }
  }
  if (texts.empty()) {
    return "never";
  }
  std::string joined = join_distinct(texts);
  // Compares the count before duplicates are removed. With (number) and (number, number), index 0
  // has two texts for two signatures and gives "number", while index 1 has one and gives
  // "Optional<number>".
  if (texts.size() != signatures_.size()) {
    return "Optional<" + joined + ">";
  }
  return joined;
}

types::VariableType OverloadedFunction::return_type() const {
  std::optional<types::VariableType> merged;
  for (const FunctionSignature& signature : signatures_) {
    merged = merged ? types::variable_type_merge(*merged, signature.return_type)
                    : types::variable_type_clone(signature.return_type);
  }
  // No signatures means nothing was merged, and null stands in, where return_type_text answers
  // "never".
  return merged ? std::move(*merged) : types::VariableType(types::VariableType::Null{});
}

std::string OverloadedFunction::return_type_text() const {
  if (signatures_.empty()) {
    return "never";
  }
  std::vector<std::string> texts;
  for (const FunctionSignature& signature : signatures_) {
    texts.push_back(type_display_text(signature.return_type));
  }
  return join_distinct(texts);
}

}  // namespace qel::expression
