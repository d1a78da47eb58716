/*
 * Checks the operator texts, the lookup from text and the operator precedence tables. One list of
 * cases drives both directions of the text conversion, and a list of near misses pins down how
 * strict the lookup is. The table tests sample entries of the binary and unary tables, then
 * confirm that operators without a place there give an empty result.
 */
#include "core/expression/lexer/operator.h"

#include <gtest/gtest.h>

#include <string_view>

#include "core/expression/parser/operator_tables.h"

namespace qel::expression {
namespace {

using A = ArithmeticOperator;
using L = LogicalOperator;
using C = ComparisonOperator;

struct OperatorCase {
  Operator op;
  std::string_view display;
  std::string_view written;  // empty: the lookup does not know the text
};

// One row per written form, not per operator, so Not appears twice with the same display text. The
// rows are listed by hand, and a new operator is covered only once it has a row here.
constexpr OperatorCase operator_cases[] = {
    {Operator::arithmetic(A::Add), "+", "+"},
    {Operator::arithmetic(A::Subtract), "-", "-"},
    {Operator::arithmetic(A::Multiply), "*", "*"},
    {Operator::arithmetic(A::Divide), "/", "/"},
    {Operator::arithmetic(A::Modulo), "%", "%"},
    {Operator::arithmetic(A::Exponent), "^", "^"},
    {Operator::logical(L::And), "and", "and"},
    {Operator::logical(L::Or), "or", "or"},
    {Operator::logical(L::Not), "not", "not"},
    {Operator::logical(L::Not), "not", "!"},
    {Operator::logical(L::NullishCoalescing), "??", "??"},
    {Operator::comparison(C::Equal), "==", "=="},
    {Operator::comparison(C::NotEqual), "!=", "!="},
    {Operator::comparison(C::LessThan), "<", "<"},
    {Operator::comparison(C::GreaterThan), ">", ">"},
    {Operator::comparison(C::LessThanOrEqual), "<=", "<="},
    {Operator::comparison(C::GreaterThanOrEqual), ">=", ">="},
    {Operator::comparison(C::In), "in", "in"},
    {Operator::comparison(C::NotIn), "not in", "not in"},
    {Operator::of_class(OperatorClass::Range), "..", ".."},
    {Operator::of_class(OperatorClass::Comma), ",", ","},
    {Operator::of_class(OperatorClass::Slice), ":", ":"},
    {Operator::of_class(OperatorClass::Dot), ".", "."},
    {Operator::of_class(OperatorClass::QuestionMark), "?", "?"},
    {Operator::of_class(OperatorClass::Assign), "=", ""},
    {Operator::of_class(OperatorClass::Semi), ";", ""},
};

TEST(Operator, DisplayAndWrittenForms) {
  for (const OperatorCase& c : operator_cases) {
    EXPECT_EQ(operator_text(c.op), c.display);
    if (c.written.empty()) {
      // The lookup is tried with the display text, since the empty written field only marks the
      // row: "=" and ";" have a text but must not be found.
      EXPECT_FALSE(operator_from_text(c.display).has_value()) << c.display;
    } else {
      // An empty optional compares unequal to any Operator, so a failed lookup fails here without
      // a separate has_value check.
      EXPECT_EQ(operator_from_text(c.written), c.op) << c.written;
    }
  }
  // "not  in" has two spaces, "AND" differs in case and "===" merely starts with a known form, so
  // collapsing spaces, folding case or matching prefixes in the lookup would fail here.
  for (std::string_view unknown : {"", "&&", "not  in", "AND", "===", "=", ";"}) {
    EXPECT_FALSE(operator_from_text(unknown).has_value()) << unknown;
  }
}

TEST(OperatorTables, Contents) {
  // The sizes catch entries added or dropped outside the sample below. Six arithmetic, eight
  // comparison and three logical operators, leaving out Not, make 17.
  EXPECT_EQ(binary_operator_table.size(), 17u);
  EXPECT_EQ(unary_operator_table.size(), 3u);

  struct BinaryCase {
    Operator op;
    std::uint8_t precedence;
    Associativity associativity;
  };
  const BinaryCase binary[] = {
      {Operator::logical(L::Or), 10, Associativity::Left},
      {Operator::logical(L::And), 15, Associativity::Left},
      {Operator::comparison(C::Equal), 20, Associativity::Left},
      {Operator::comparison(C::NotIn), 20, Associativity::Left},
      {Operator::comparison(C::In), 20, Associativity::Left},
      {Operator::arithmetic(A::Subtract), 30, Associativity::Left},
      {Operator::arithmetic(A::Modulo), 60, Associativity::Left},
      {Operator::arithmetic(A::Exponent), 70, Associativity::Right},
      {Operator::logical(L::NullishCoalescing), 80, Associativity::Left},
  };
  for (const BinaryCase& c : binary) {
    EXPECT_EQ(binary_operator_info(c.op), (BinaryOperatorInfo{c.associativity, c.precedence}))
        << operator_text(c.op);
  }
  // Subtract has 30 as a binary operator above and 200 as a prefix here, so the precedence depends
  // on which of the two lookups is asked.
  EXPECT_EQ(unary_operator_precedence(Operator::logical(L::Not)), 50);
  EXPECT_EQ(unary_operator_precedence(Operator::arithmetic(A::Add)), 200);
  EXPECT_EQ(unary_operator_precedence(Operator::arithmetic(A::Subtract)), 200);
}

TEST(OperatorTables, OperatorsInNeitherTable) {
  for (OperatorClass kind : {OperatorClass::Range, OperatorClass::Comma, OperatorClass::Slice,
                             OperatorClass::Dot, OperatorClass::QuestionMark,
                             OperatorClass::Assign, OperatorClass::Semi}) {
    EXPECT_FALSE(binary_operator_info(Operator::of_class(kind)).has_value());
    EXPECT_FALSE(unary_operator_precedence(Operator::of_class(kind)).has_value());
  }
  // Not is absent from the binary table and Multiply from the unary one, although other members of
  // their classes are found there.
  EXPECT_FALSE(binary_operator_info(Operator::logical(L::Not)).has_value());
  EXPECT_FALSE(unary_operator_precedence(Operator::arithmetic(A::Multiply)).has_value());
}

}  // namespace
}  // namespace qel::expression
