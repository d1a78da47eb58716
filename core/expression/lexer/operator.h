#pragma once

// The operator vocabulary of the expression language: one Operator value per written form, kept
// as a class and, for the three classes that have them, a member.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qel::expression {

enum class ArithmeticOperator : std::uint8_t { Add, Subtract, Multiply, Divide, Modulo, Exponent };

enum class LogicalOperator : std::uint8_t { And, Or, Not, NullishCoalescing };

enum class ComparisonOperator : std::uint8_t {
  Equal,
  NotEqual,
  LessThan,
  GreaterThan,
  LessThanOrEqual,
  GreaterThanOrEqual,
  In,
  NotIn,
};

enum class OperatorClass : std::uint8_t {
  Arithmetic,
  Logical,
  Comparison,
  Range,
  Comma,
  Slice,
  Dot,
  QuestionMark,
  Assign,
  Semi,
};

// Two bytes, compared by value. Classes without members keep member 0, so equality of Operators
// is exactly "same class, and for the classes with members the same member".
class Operator {
 public:
  static constexpr Operator arithmetic(ArithmeticOperator op) noexcept {
    return Operator(OperatorClass::Arithmetic, static_cast<std::uint8_t>(op));
  }
  static constexpr Operator logical(LogicalOperator op) noexcept {
    return Operator(OperatorClass::Logical, static_cast<std::uint8_t>(op));
  }
  static constexpr Operator comparison(ComparisonOperator op) noexcept {
    return Operator(OperatorClass::Comparison, static_cast<std::uint8_t>(op));
  }
  // For the classes without a member (Range ... Semi).
  static constexpr Operator of_class(OperatorClass kind) noexcept { return Operator(kind, 0); }

  constexpr OperatorClass operator_class() const noexcept { return class_; }

  constexpr std::optional<ArithmeticOperator> as_arithmetic() const noexcept {
    if (class_ != OperatorClass::Arithmetic) {
      return std::nullopt;
    }
    return static_cast<ArithmeticOperator>(member_);
  }
  constexpr std::optional<LogicalOperator> as_logical() const noexcept {
    if (class_ != OperatorClass::Logical) {
      return std::nullopt;
    }
    return static_cast<LogicalOperator>(member_);
  }
  constexpr std::optional<ComparisonOperator> as_comparison() const noexcept {
    if (class_ != OperatorClass::Comparison) {
      return std::nullopt;
    }
    return static_cast<ComparisonOperator>(member_);
  }

  friend constexpr bool operator==(Operator, Operator) noexcept = default;

 private:
  constexpr Operator(OperatorClass kind, std::uint8_t member) noexcept
      : class_(kind), member_(member) {}

  OperatorClass class_;
  std::uint8_t member_;
};

std::string_view arithmetic_operator_text(ArithmeticOperator op) noexcept;
std::string_view logical_operator_text(LogicalOperator op) noexcept;
std::string_view comparison_operator_text(ComparisonOperator op) noexcept;
// "not" also for an operator that was written "!".
std::string_view operator_text(Operator op) noexcept;

// Every written form except "=" and ";", which the lexer produces without a lookup.
std::optional<Operator> operator_from_text(std::string_view text) noexcept;

}  // namespace qel::expression
