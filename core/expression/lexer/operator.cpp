/*
 * Translates between operator values and their text in both directions. operator_text switches on
 * the class and hands the three classes with members to their own functions, while each other
 * class has one fixed text. operator_from_text goes the other way through a constant table that is
 * separate from the switches, so a new operator has to be entered in both places to work in both
 * directions. The returned texts are string literals and outlive any caller.
 */
#include "core/expression/lexer/operator.h"

#include <array>
#include <utility>

namespace qel::expression {

std::string_view arithmetic_operator_text(ArithmeticOperator op) noexcept {
  switch (op) {
    case ArithmeticOperator::Add: return "+";
    case ArithmeticOperator::Subtract: return "-";
    case ArithmeticOperator::Multiply: return "*";
    case ArithmeticOperator::Divide: return "/";
    case ArithmeticOperator::Modulo: return "%";
    case ArithmeticOperator::Exponent: return "^";
  }
  // Reached only by a value outside the enumerators. With no default case above, compilers can
  // warn when a new enumerator is left without a text.
  return "";
}

std::string_view logical_operator_text(LogicalOperator op) noexcept {
  switch (op) {
    case LogicalOperator::And: return "and";
    case LogicalOperator::Or: return "or";
    case LogicalOperator::Not: return "not";
    case LogicalOperator::NullishCoalescing: return "??";
  }
  return "";
}

std::string_view comparison_operator_text(ComparisonOperator op) noexcept {
  switch (op) {
    case ComparisonOperator::Equal: return "==";
    case ComparisonOperator::NotEqual: return "!=";
    case ComparisonOperator::LessThan: return "<";
    case ComparisonOperator::GreaterThan: return ">";
    case ComparisonOperator::LessThanOrEqual: return "<=";
    case ComparisonOperator::GreaterThanOrEqual: return ">=";
    case ComparisonOperator::In: return "in";
    // One text with exactly one space, the same spelling that operator_from_text compares against.
    case ComparisonOperator::NotIn: return "not in";
  }
  return "";
}

std::string_view operator_text(Operator op) noexcept {
  switch (op.operator_class()) {
    // The dereference needs no check here or in the next two cases: each accessor is empty only
    // when the class differs, and the switch has just matched it.
    case OperatorClass::Arithmetic: return arithmetic_operator_text(*op.as_arithmetic());
    case OperatorClass::Logical: return logical_operator_text(*op.as_logical());
    case OperatorClass::Comparison: return comparison_operator_text(*op.as_comparison());
    case OperatorClass::Range: return "..";
    case OperatorClass::Comma: return ",";
    case OperatorClass::Slice: return ":";
    case OperatorClass::Dot: return ".";
    case OperatorClass::QuestionMark: return "?";
    case OperatorClass::Assign: return "=";
    case OperatorClass::Semi: return ";";
  }
  return "";
}

std::optional<Operator> operator_from_text(std::string_view text) noexcept {
  using A = ArithmeticOperator;
  using L = LogicalOperator;
  using C = ComparisonOperator;
  // Not has two rows, so "!" becomes the same value as "not". The count must match the rows
  // exactly: Operator has no default constructor, so spare elements would not compile.
  static constexpr std::array<std::pair<std::string_view, Operator>, 24> written_forms{{
      {"+", Operator::arithmetic(A::Add)},
      {"-", Operator::arithmetic(A::Subtract)},
      {"*", Operator::arithmetic(A::Multiply)},
      {"/", Operator::arithmetic(A::Divide)},
      {"%", Operator::arithmetic(A::Modulo)},
      {"^", Operator::arithmetic(A::Exponent)},
      {"and", Operator::logical(L::And)},
      {"or", Operator::logical(L::Or)},
      {"not", Operator::logical(L::Not)},
      {"!", Operator::logical(L::Not)},
      {"??", Operator::logical(L::NullishCoalescing)},
      {"==", Operator::comparison(C::Equal)},
      {"!=", Operator::comparison(C::NotEqual)},
      {"<", Operator::comparison(C::LessThan)},
      {">", Operator::comparison(C::GreaterThan)},
      {"<=", Operator::comparison(C::LessThanOrEqual)},
      {">=", Operator::comparison(C::GreaterThanOrEqual)},
      {"in", Operator::comparison(C::In)},
      {"not in", Operator::comparison(C::NotIn)},
      {"..", Operator::of_class(OperatorClass::Range)},
      {",", Operator::of_class(OperatorClass::Comma)},
      {":", Operator::of_class(OperatorClass::Slice)},
      {".", Operator::of_class(OperatorClass::Dot)},
      {"?", Operator::of_class(OperatorClass::QuestionMark)},
  }};
  // Whole texts are compared, case included, so "<=" cannot stop at the "<" row and the order of
  // the rows does not affect the result. Empty text matches no row.
  for (const auto& [written, op] : written_forms) {
    if (written == text) {
      return op;
    }
  }
  return std::nullopt;
}

}  // namespace qel::expression
