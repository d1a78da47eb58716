#pragma once

// The recursive-descent parser with precedence climbing, in two flavours: standard expressions
// and unary tests of an implicit value "$". Bad input never stops a parse: an error node takes
// the place of the bad construct, and tokens that cannot be used are left unconsumed.
//
// Two things keep every input linear. Nested parses that can be repeated after a step back (an
// interval attempt that fails, an assignment list that ends in an output expression) are
// remembered by position, so a repeated parse is a lookup; and every level of recursion runs
// under the stack-growth guard, so nesting depth is bounded by memory only.

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>
#include <unordered_map>

#include "core/expression/arena/arena.h"
#include "core/expression/lexer/token.h"
#include "core/expression/parser/node.h"

namespace qel::expression {

enum class ParseFlavour : std::uint8_t { Standard, Unary };

// What a unary test is completed into, judged from the tree alone.
enum class ResultKind : std::uint8_t { Boolean, Collection, Value };

ResultKind node_result_kind(const Node* node);

class Parser {
 public:
  Parser(std::span<const Token> tokens, Arena& arena, ParseFlavour flavour = ParseFlavour::Standard);
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The standard flavour's entry (with minimum precedence 0) and the parse of every operand.
  const Node* parse_expression(std::uint8_t minimum_precedence);

  // The unary flavour: one or more tests joined left to right by "and", "or" and ",".
  const Node* parse_unary_test();
  const Node* parse_unary_expression();
  const Node* parse_unary_operand(std::uint8_t minimum_precedence, bool allow_logical);

  std::size_t position() const noexcept { return position_; }
  // False when tokens were left unconsumed.
  bool consumed_all() const noexcept { return position_ >= tokens_.size(); }
  bool has_range() const noexcept { return has_range_; }

 private:
  struct PostfixResult {
    const Node* node;
    bool assignable;
  };

  struct RememberedParse {
    const Node* node;
    std::size_t end_position;
  };

  const Token* current() const noexcept {
    return position_ < tokens_.size() ? &tokens_[position_] : nullptr;
  }
  void advance() noexcept { ++position_; }
  void restore(std::size_t position) noexcept { position_ = position; }

  Span error_position() const noexcept;
  const Node* error_here(std::string_view message, const Node* holding = nullptr);
  const Node* error_node(const AstNodeError& error, const Node* holding = nullptr);
  const Node* node(NodePayload payload) { return make_node(arena_, payload); }
  const Node* expect_token(const TokenKind& expected);

  // The one expression parser of both flavours. `stop_at_joiners` makes the operator loop stop
  // at "and" and "or" (unary operands whose logic is left to the joiner).
  const Node* expression(std::uint8_t minimum_precedence, bool stop_at_joiners);
  const Node* remembered_expression(bool stop_at_joiners);
  const Node* expression_unguarded(std::uint8_t minimum_precedence, bool stop_at_joiners);
  std::optional<Operator> binary_operator_here(std::uint8_t minimum_precedence,
                                               bool stop_at_joiners,
                                               bool& below_minimum) const noexcept;
  static std::uint8_t right_operand_minimum(Operator op) noexcept;
  const Node* binary(const Node* left, const Node* right, Operator op);
  const Node* parse_conditional(const Node* condition);
  const Node* operand();
  const Node* parse_pointer();
  const Node* parse_prefix(Operator op, Span span);
  const Node* parse_parenthesized();
  // A nested operand: in the unary flavour it never takes the joiners.
  const Node* nested(std::uint8_t minimum_precedence) {
    return expression(minimum_precedence, flavour_ == ParseFlavour::Unary);
  }

  const Node* parse_interval();
  const Node* parse_primary();
  const Node* parse_number(const Token& token);
  const Node* parse_string_literal();
  const Node* parse_template();
  const Node* parse_array();
  const Node* parse_object();
  const Node* parse_object_key();
  PostfixResult parse_postfix(const Node* subject);
  const Node* parse_index_access(const Node* subject);

  const Node* parse_name();
  const Node* parse_function_call(const Token& name);
  PostfixResult parse_method_call(const Node* receiver, const Token& name);
  NodeList parse_call_arguments();
  const Node* parse_closure();
  const Node* parse_assignments(PostfixResult first_target);
  const Node* assignment_key(const Node* target);
  const Node* assignment_target_error(const Node* target);

  std::span<const Token> tokens_;
  Arena& arena_;
  ParseFlavour flavour_;
  bool has_range_ = false;
  std::size_t position_ = 0;
  std::uint32_t closure_depth_ = 0;
  // Present only when the source can make the parser step back.
  std::optional<std::pmr::unordered_map<std::uint64_t, RememberedParse>> remembered_;
};

}  // namespace qel::expression
