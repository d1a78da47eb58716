/*
 * Parses what may follow a subject: "." properties, method calls, and index accesses or slices in
 * square brackets. parse_postfix wraps the subject built so far in a new node at each step, so
 * a.b[0] becomes a member of a member. Errors are stored as nodes too, and after a bad property
 * the chain may still go on.
 */
#include "core/expression/parser/parser.h"

namespace qel::expression {

namespace {

// Names that may follow a ".": words, keywords spelt as words, and the operators that are words
// ("and", "or", "not", "in") or that read as one ("!", "??").
bool is_property_name(const Token& token) noexcept {
  if (std::holds_alternative<IdentifierKind>(token.kind) ||
      std::holds_alternative<LiteralToken>(token.kind)) {
    return true;
  }
  const Operator* op = token.as_operator();
  return op != nullptr && (op->operator_class() == OperatorClass::Logical ||
                           *op == Operator::comparison(ComparisonOperator::In));
}

}  // namespace

// The chain is walked in a loop; it stays assignable while it is made of "." accesses only.
Parser::PostfixResult Parser::parse_postfix(const Node* subject) {
  bool assignable = true;
  while (true) {
    const Token* token = current();
    if (token == nullptr) {
      // No "=" can follow at the end of the input, so the callers that look for one never get to
      // use this flag.
      return {subject, false};
    }
    if (token->is_bracket(Bracket::LeftSquareBracket)) {
      subject = parse_index_access(subject);
      assignable = false;
      continue;
    }
    if (!token->is_operator_class(OperatorClass::Dot)) {
      return {subject, assignable};
    }
    advance();
    const std::size_t name_position = position_;
    const Token* name = current();
    advance();
    const Node* property = nullptr;
    if (name == nullptr) {
      property = error_here("Expected a property", subject);
    } else if (is_property_name(*name)) {
      if (current() != nullptr && current()->is_bracket(Bracket::LeftParenthesis)) {
        const PostfixResult call = parse_method_call(subject, *name);
        // For a method call the flag tells whether the method was known. An unknown one ends the
        // chain at once, with its "(" still unread.
        if (!call.assignable) {
          return call;
        }
        subject = call.node;
        continue;
      }
      property = node(StringNode{name->text});
    } else {
      // The bad token is given back so that the outer expression can still use it: "a.+b" becomes
      // the faulty member plus b. The "." stays consumed, so the loop still moves forward.
      restore(name_position);
      property = error_node(AstNodeError::invalid_property(name->text, name->span), subject);
    }
    subject = node(MemberNode{subject, property});
  }
}

const Node* Parser::parse_index_access(const Node* subject) {
  advance();  // "["
  const Token* token = current();
  if (token == nullptr) {
    return error_here("Expected a property", subject);
  }
  // A token must be left when this is called, since current() is dereferenced at once; both
  // callers check that after the ":". A null bound stands for an omitted one, as in "a[:]".
  const auto closing_part = [&](const Node* from) -> const Node* {
    const Node* to = nullptr;
    if (!current()->is_bracket(Bracket::RightSquareBracket)) {
      to = nested(0);
    }
    if (const Node* missing = expect_token(Bracket::RightSquareBracket)) {
      return missing;
    }
    return node(SliceNode{subject, from, to});
  };
  if (token->is_operator_class(OperatorClass::Slice)) {
    advance();
    if (current() == nullptr) {
      return error_here("Unexpected token", subject);
    }
    return closing_part(nullptr);
  }
  const Node* index = nested(0);
  const Token* after = current();
  if (after == nullptr) {
    // The error node wraps what was already read, so "a[1" keeps its member node.
    return error_here("Unexpected token", node(MemberNode{subject, index}));
  }
  if (after->is_operator_class(OperatorClass::Slice)) {
    advance();
    if (current() == nullptr) {
      return error_here("Invalid slice syntax", node(SliceNode{subject, index, nullptr}));
    }
    return closing_part(index);
  }
  if (const Node* missing = expect_token(Bracket::RightSquareBracket)) {
    return missing;
  }
  return node(MemberNode{subject, index});
}

}  // namespace qel::expression
