/*
 * Two constant tables, each with a linear lookup that yields nullopt for an operator without a
 * row. Add and Subtract have rows in both, so the caller picks the table by position: the unary
 * one where an operand must start, the binary one after an operand. Higher numbers bind tighter,
 * and both tables share one scale, because a prefix operator's precedence becomes the minimum for
 * the binary operators inside its operand.
 */
#pragma once

// Precedence and associativity of the infix and prefix operators. An operator in neither table
// is never parsed as an infix or prefix operator; the parser's own rules handle it.

#include <array>
#include <cstdint>
#include <optional>

#include "core/expression/lexer/operator.h"

namespace qel::expression {

enum class Associativity : std::uint8_t { Left, Right };

struct BinaryOperatorEntry {
  Operator op;
  Associativity associativity;
  std::uint8_t precedence;
};

struct BinaryOperatorInfo {
  Associativity associativity;
  std::uint8_t precedence;
  friend constexpr bool operator==(BinaryOperatorInfo, BinaryOperatorInfo) noexcept = default;
};

struct UnaryOperatorEntry {
  Operator op;
  std::uint8_t precedence;
};

inline constexpr std::array<BinaryOperatorEntry, 17> binary_operator_table{{
    {Operator::logical(LogicalOperator::Or), Associativity::Left, 10},
    {Operator::logical(LogicalOperator::And), Associativity::Left, 15},
    {Operator::comparison(ComparisonOperator::Equal), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::NotEqual), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::LessThan), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::GreaterThan), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::LessThanOrEqual), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::GreaterThanOrEqual), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::NotIn), Associativity::Left, 20},
    {Operator::comparison(ComparisonOperator::In), Associativity::Left, 20},
    {Operator::arithmetic(ArithmeticOperator::Add), Associativity::Left, 30},
    {Operator::arithmetic(ArithmeticOperator::Subtract), Associativity::Left, 30},
    {Operator::arithmetic(ArithmeticOperator::Multiply), Associativity::Left, 60},
    {Operator::arithmetic(ArithmeticOperator::Divide), Associativity::Left, 60},
    {Operator::arithmetic(ArithmeticOperator::Modulo), Associativity::Left, 60},
    {Operator::arithmetic(ArithmeticOperator::Exponent), Associativity::Right, 70},
    {Operator::logical(LogicalOperator::NullishCoalescing), Associativity::Left, 80},
}};

// Not at 50 sits between Add and Multiply, so its operand takes in a product but stops before a
// sum or a comparison. The signs at 200 exceed all binary rows, so a negated base is grouped
// before Exponent (70) applies.
inline constexpr std::array<UnaryOperatorEntry, 3> unary_operator_table{{
    {Operator::logical(LogicalOperator::Not), 50},
    {Operator::arithmetic(ArithmeticOperator::Add), 200},
    {Operator::arithmetic(ArithmeticOperator::Subtract), 200},
}};

constexpr std::optional<BinaryOperatorInfo> binary_operator_info(Operator op) noexcept {
  for (const BinaryOperatorEntry& entry : binary_operator_table) {
    if (entry.op == op) {
      return BinaryOperatorInfo{entry.associativity, entry.precedence};
    }
  }
  return std::nullopt;
}

// Multiply, for instance, has no row here, which parse_prefix() turns into an error node.
constexpr std::optional<std::uint8_t> unary_operator_precedence(Operator op) noexcept {
  for (const UnaryOperatorEntry& entry : unary_operator_table) {
    if (entry.op == op) {
      return entry.precedence;
    }
  }
  return std::nullopt;
}

}  // namespace qel::expression
