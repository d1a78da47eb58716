/*
 * Builds the tree by moving one cursor, position_, over the tokens. operand() reads a prefix
 * operator, interval, parenthesis or primary, and expression_unguarded() then joins operands with
 * binary operators as long as their precedence reaches the minimum. Operands inside these
 * constructs come back through nested() and expression(), which adds stack growth and the memory
 * of earlier parses. Only the interval attempt here moves the cursor back; a failed attempt yields
 * null, while other failures yield error nodes.
 */
#include "core/expression/parser/parser.h"

#include <algorithm>
#include <optional>

#include "core/expression/parser/operator_tables.h"
#include "core/types/support/stack_growth.h"

namespace qel::expression {

Parser::Parser(std::span<const Token> tokens, Arena& arena, ParseFlavour flavour)
    : tokens_(tokens), arena_(arena), flavour_(flavour) {
  bool has_assign = false;
  for (const Token& token : tokens) {
    // The flag also gates operand(): without a Range token, no bracket is tried as an interval.
    has_range_ = has_range_ || token.is_operator_class(OperatorClass::Range);
    has_assign = has_assign || token.is_operator_class(OperatorClass::Assign);
  }
  // Only intervals and assignment lists make the parser step back and parse again.
  if (has_range_ || has_assign) {
    remembered_.emplace(&arena_);
  }
}

Span Parser::error_position() const noexcept {
  if (tokens_.empty()) {
    return Span{0, 0};
  }
  if (position_ == 0) {
    const std::uint32_t start = tokens_.front().span.start;
    return Span{start, start};
  }
  // advance() has no upper bound, so position_ can pass the token count. With 3 tokens and
  // position 4, the index is clamped to 2 and the error points at the end of the last token.
  const std::uint32_t end = tokens_[std::min(position_, tokens_.size()) - 1].span.end;
  return Span{end, end};
}

const Node* Parser::error_node(const AstNodeError& error, const Node* holding) {
  return make_error_node(arena_, error, holding);
}

const Node* Parser::error_here(std::string_view message, const Node* holding) {
  return error_node(AstNodeError::custom(message, error_position()), holding);
}

// Null means success and the token is consumed. On a mismatch the error node is returned and the
// token stays where it is, for the caller or the leftover check.
const Node* Parser::expect_token(const TokenKind& expected) {
  const Token* token = current();
  if (token != nullptr && token->kind == expected) {
    advance();
    return nullptr;
  }
  if (token == nullptr) {
    const std::uint32_t end = tokens_.empty() ? 0 : tokens_.back().span.end;
    return error_node(AstNodeError::unexpected_token("None", token_kind_name(expected), {end, end}));
  }
  return error_node(
      AstNodeError::unexpected_token(token_kind_name(token->kind), token_kind_name(expected),
                                     token->span));
}

const Node* Parser::parse_expression(std::uint8_t minimum_precedence) {
  return expression(minimum_precedence, false);
}

// Every level of nesting passes through here, so the functions on the recursive path keep their
// frames small: node building and the rarer branches live in functions of their own.
const Node* Parser::expression(std::uint8_t minimum_precedence, bool stop_at_joiners) {
  return types::with_stack_growth([this, minimum_precedence, stop_at_joiners] {
    // The key does not include the precedence, so parses with any other minimum must bypass the
    // memory.
    if (remembered_ && minimum_precedence == 0) {
      return remembered_expression(stop_at_joiners);
    }
    return expression_unguarded(minimum_precedence, stop_at_joiners);
  });
}

// A parse at minimum precedence 0 depends only on where it starts, whether it is inside a closure
// body and whether it stops at joiners, so a repeat is answered from memory.
const Node* Parser::remembered_expression(bool stop_at_joiners) {
  // The low two bits hold the flags and the rest the position: position 5 inside a closure,
  // stopping at joiners, gives 20 | 2 | 1 = 23.
  const std::uint64_t key = (static_cast<std::uint64_t>(position_) << 2) |
                            (stop_at_joiners ? 2u : 0u) | (closure_depth_ > 0 ? 1u : 0u);
  if (auto found = remembered_->find(key); found != remembered_->end()) {
    // A hit must also move the cursor to where the first parse ended, or the caller would read the
    // same tokens again.
    position_ = found->second.end_position;
    return found->second.node;
  }
  const Node* result = expression_unguarded(0, stop_at_joiners);
  remembered_->emplace(key, RememberedParse{result, position_});
  return result;
}

std::optional<Operator> Parser::binary_operator_here(std::uint8_t minimum_precedence,
                                                     bool stop_at_joiners,
                                                     bool& below_minimum) const noexcept {
  const Token* token = current();
  const Operator* op = token != nullptr ? token->as_operator() : nullptr;
  if (op == nullptr) {
    return std::nullopt;
  }
  const std::optional<BinaryOperatorInfo> info = binary_operator_info(*op);
  if (!info) {
    return std::nullopt;
  }
  // The joiners are refused whatever the minimum, so they stay unconsumed for the unary test's own
  // loop.
  if (stop_at_joiners && (*op == Operator::logical(LogicalOperator::And) ||
                          *op == Operator::logical(LogicalOperator::Or))) {
    return std::nullopt;
  }
  if (info->precedence < minimum_precedence) {
    below_minimum = true;
    return std::nullopt;
  }
  return *op;
}

// The operator must have a row in the binary table, as the lookup is dereferenced unchecked.
// Subtract gives 31, so in `a - b - c` the right operand stops at the second minus and the result
// is `(a - b) - c`. Exponent gives 70 again, so a chain of them nests to the right.
std::uint8_t Parser::right_operand_minimum(Operator op) noexcept {
  const BinaryOperatorInfo info = *binary_operator_info(op);
  return info.associativity == Associativity::Left ? static_cast<std::uint8_t>(info.precedence + 1)
                                                   : info.precedence;
}

const Node* Parser::binary(const Node* left, const Node* right, Operator op) {
  return node(BinaryNode{left, right, op});
}

const Node* Parser::expression_unguarded(std::uint8_t minimum_precedence, bool stop_at_joiners) {
  const Node* result = operand();
  bool below_minimum = false;
  // For `a + b * c` the right operand of Add is parsed with minimum 31 and takes in Multiply (60);
  // for `a * b + c` the minimum is 61, so Add is left for this loop.
  while (const std::optional<Operator> op =
             binary_operator_here(minimum_precedence, stop_at_joiners, below_minimum)) {
    advance();
    result = binary(result, nested(right_operand_minimum(*op)), *op);
  }
  // A right operand has a minimum above 0 and leaves "?" alone, so in `a + b ? c : d` the whole
  // sum becomes the condition.
  if (!below_minimum && minimum_precedence == 0 && current() != nullptr &&
      current()->is_operator_class(OperatorClass::QuestionMark)) {
    result = parse_conditional(result);
  }
  return result;
}

const Node* Parser::parse_conditional(const Node* condition) {
  advance();  // "?"
  const Node* on_true = nested(0);
  // A missing separator drops the condition and first branch: the error node replaces the whole
  // conditional.
  if (const Node* missing = expect_token(Operator::of_class(OperatorClass::Slice))) {
    return missing;
  }
  const Node* on_false = nested(0);
  return node(ConditionalNode{condition, on_true, on_false});
}

const Node* Parser::operand() {
  const Token* token = current();
  if (token == nullptr) {
    return error_here(flavour_ == ParseFlavour::Unary ? "Expected a literal"
                                                      : "Unexpected end of unary expression");
  }
  // Outside a closure body the same token goes on to parse_primary().
  if (closure_depth_ > 0 && token->kind == TokenKind(IdentifierKind::CallbackReference)) {
    return parse_pointer();
  }
  if (const Operator* op = token->as_operator()) {
    return parse_prefix(*op, token->span);
  }
  const bool opens_parenthesis = token->is_bracket(Bracket::LeftParenthesis);
  if (has_range_ && std::holds_alternative<Bracket>(token->kind)) {
    if (const Node* interval = parse_interval()) {
      return interval;
    }
  }
  // An interval attempt that ran to the end of the tokens leaves the position there; the
  // parenthesis is still the one it started at.
  if (opens_parenthesis) {
    return parse_parenthesized();
  }
  return parse_primary();
}

const Node* Parser::parse_pointer() {
  advance();
  return parse_postfix(node(PointerNode{})).node;
}

const Node* Parser::parse_prefix(Operator op, Span span) {
  const std::optional<std::uint8_t> precedence = unary_operator_precedence(op);
  if (!precedence) {
    // The operator is not consumed here, so it remains at the cursor after the error.
    return error_node(AstNodeError::unexpected_token("Operator", "UnaryOperator", span));
  }
  advance();
  const Node* inner = nested(*precedence);
  return node(UnaryNode{inner, op});
}

const Node* Parser::parse_parenthesized() {
  advance();  // "("
  const Node* inner = nested(0);
  if (const Node* missing = expect_token(Bracket::RightParenthesis)) {
    return missing;
  }
  return parse_postfix(node(ParenthesizedNode{inner})).node;
}

// Tries an interval and returns null when there is none. For `(a + b)` at position 0 it parses the
// sum from position 1, meets no Range and steps back to 0; parse_parenthesized() then asks for
// position 1 again and gets the remembered node.
const Node* Parser::parse_interval() {
  const std::size_t start = position_;
  const Bracket left_bracket = std::get<Bracket>(current()->kind);
  advance();
  const Node* left = nested(0);
  // An error inside the attempt is not reported from here; the bracket is parsed again by another
  // rule, which produces its own result.
  if (left->holds_error) {
    restore(start);
    return nullptr;
  }
  const Token* range = current();
  if (range == nullptr || !range->is_operator_class(OperatorClass::Range)) {
    restore(start);
    return nullptr;
  }
  advance();
  const Node* right = nested(0);
  if (right->holds_error) {
    restore(start);
    return nullptr;
  }
  const Token* closing = current();
  if (closing == nullptr) {
    return nullptr;
  }
  const Bracket* right_bracket = std::get_if<Bracket>(&closing->kind);
  if (right_bracket == nullptr) {
    restore(start);
    return nullptr;
  }
  advance();
  return parse_postfix(node(IntervalNode{left, right, left_bracket, *right_bracket})).node;
}

}  // namespace qel::expression
