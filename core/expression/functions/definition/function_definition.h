#pragma once

// What the language knows about a built-in function or date method: its signatures (for the arity
// figures, the static type check and the texts of its types) and its implementation.
//
// Definitions are built once per thread by the registries, never change, and are shared through a
// non-atomic reference count: a definition never leaves the thread that built it.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/types/support/rc.h"
#include "core/types/variable/variable.h"
#include "core/types/variable_type/variable_type.h"

namespace qel::expression {

// The values of one call, in call order; for a method the receiver comes first. Lent for the
// duration of the call.
using Arguments = std::span<const types::Variable>;

// Built-ins fail with a plain message; the machine wraps it into its own error for the call.
struct FunctionError {
  std::string message;
  friend bool operator==(const FunctionError&, const FunctionError&) = default;
};

using FunctionResult = std::expected<types::Variable, FunctionError>;

// The callable behind a definition.
class FunctionImplementation : public types::RcCounted {
 public:
  virtual ~FunctionImplementation() = default;
  virtual FunctionResult invoke(Arguments arguments) const = 0;

  void destroy_shared() const noexcept { delete this; }
};

using FunctionImplementationPtr = types::Rc<FunctionImplementation>;

struct FunctionSignature {
  std::vector<types::VariableType> parameters;
  types::VariableType return_type;
};

struct TypeCheckResult {
  std::optional<std::string> general_error;  // arity, or no overload matched
  std::vector<std::pair<std::size_t, std::string>> argument_errors;  // (argument index, text)
  types::VariableType return_type;
};

class FunctionDefinition : public types::RcCounted {
 public:
  virtual ~FunctionDefinition() = default;

  virtual std::uint32_t required_param_count() const noexcept = 0;
  virtual std::uint32_t optional_param_count() const noexcept = 0;
  virtual TypeCheckResult check_types(std::span<const types::VariableType> arguments) const = 0;
  // The implementation's result, unchanged; nothing is checked here.
  FunctionResult call(Arguments arguments) const { return implementation_->invoke(arguments); }
  virtual std::optional<types::VariableType> param_type(std::size_t index) const = 0;
  virtual std::string param_type_text(std::size_t index) const = 0;
  virtual types::VariableType return_type() const = 0;
  virtual std::string return_type_text() const = 0;

  void destroy_shared() const noexcept { delete this; }

 protected:
  explicit FunctionDefinition(FunctionImplementationPtr implementation) noexcept
      : implementation_(std::move(implementation)) {}

 private:
  FunctionImplementationPtr implementation_;
};

using FunctionDefinitionPtr = types::Rc<FunctionDefinition>;

class SingleSignatureFunction final : public FunctionDefinition {
 public:
  SingleSignatureFunction(std::vector<types::VariableType> parameters,
                          types::VariableType return_type,
                          FunctionImplementationPtr implementation) noexcept
      : FunctionDefinition(std::move(implementation)),
        parameters_(std::move(parameters)),
        return_type_(std::move(return_type)) {}

  std::uint32_t required_param_count() const noexcept override {
    return static_cast<std::uint32_t>(parameters_.size());
  }
  std::uint32_t optional_param_count() const noexcept override { return 0; }
  TypeCheckResult check_types(std::span<const types::VariableType> arguments) const override;
  std::optional<types::VariableType> param_type(std::size_t index) const override;
  std::string param_type_text(std::size_t index) const override;
  types::VariableType return_type() const override;
  std::string return_type_text() const override;

  const std::vector<types::VariableType>& parameters() const noexcept { return parameters_; }

 private:
  std::vector<types::VariableType> parameters_;
  types::VariableType return_type_;
};

class OverloadedFunction final : public FunctionDefinition {
 public:
  // The order of the signatures matters: the first one that matches decides the return type.
  OverloadedFunction(std::vector<FunctionSignature> signatures,
                     FunctionImplementationPtr implementation) noexcept
      : FunctionDefinition(std::move(implementation)), signatures_(std::move(signatures)) {}

  std::uint32_t required_param_count() const noexcept override;
  std::uint32_t optional_param_count() const noexcept override;
  TypeCheckResult check_types(std::span<const types::VariableType> arguments) const override;
  std::optional<types::VariableType> param_type(std::size_t index) const override;
  std::string param_type_text(std::size_t index) const override;
  types::VariableType return_type() const override;
  std::string return_type_text() const override;

  const std::vector<FunctionSignature>& signatures() const noexcept { return signatures_; }

 private:
  std::vector<FunctionSignature> signatures_;
};

std::string type_display_text(const types::VariableType& type);

// "Argument of type `{argument}` is not assignable to parameter of type `{parameter}`."
std::string not_assignable_text(const types::VariableType& argument, std::string_view parameter);

}  // namespace qel::expression
