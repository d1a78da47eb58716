/*
 * Parses the operands of an expression: literals, templates, arrays and objects, with names passed
 * on to parse_name. parse_primary looks at the current token without consuming it and picks the
 * rule by its kind; the rule then consumes its own tokens, starting with the opening one. Elements
 * and values come from nested(0), so collections can hold full expressions. Some rules store an
 * error inside the node they build, while others return the error in place of the whole node.
 */
#include <algorithm>

#include "core/expression/parser/parser.h"

namespace qel::expression {

const Node* Parser::parse_primary() {
  const Token* token = current();
  if (token == nullptr) {
    return error_here("Expected a literal");
  }
  struct Dispatch {
    Parser& parser;
    const Token& token;

    const Node* operator()(bool value) const {
      parser.advance();
      return parser.node(BoolNode{value});
    }
    const Node* operator()(NumberToken) const { return parser.parse_number(token); }
    const Node* operator()(IdentifierKind kind) const {
      // Null is finished here as a literal, so unlike the other identifier kinds it takes no call
      // and no postfix chain.
      if (kind == IdentifierKind::Null) {
        parser.advance();
        return parser.node(NullNode{});
      }
      return parser.parse_name();
    }
    const Node* operator()(LiteralToken) const { return parser.parse_name(); }
    const Node* operator()(QuotationMark mark) const {
      return mark == QuotationMark::Backtick ? parser.parse_template()
                                             : parser.parse_string_literal();
    }
    const Node* operator()(Bracket bracket) const {
      switch (bracket) {
        case Bracket::LeftSquareBracket: return parser.parse_array();
        case Bracket::LeftCurlyBracket: return parser.parse_object();
        // The error branches leave the bracket unread, so an outer rule can still close on it: in
        // "map(xs)" the ")" fails as a closure body and then ends the call.
        case Bracket::RightCurlyBracket:
          return parser.error_node(
              AstNodeError::custom("Unexpected RightCurlyBracket token", token.span));
        case Bracket::LeftParenthesis:
        case Bracket::RightParenthesis:
        case Bracket::RightSquareBracket: break;
      }
      return parser.error_here("Invalid syntax");
    }
    const Node* operator()(TemplateStringPart) const {
      return parser.error_node(AstNodeError::custom("Unexpected TemplateString token", token.span));
    }
    // Operators are taken by the expression parser before a primary is asked for.
    const Node* operator()(Operator) const {
      return parser.error_node(
          AstNodeError::unexpected_token("Operator", "UnaryOperator", token.span));
    }
  };
  return std::visit(Dispatch{*this, *token}, token->kind);
}

const Node* Parser::parse_number(const Token& token) {
  // "_" separates digit groups and a "." may end the digits ("1." and "1.e5"); the decimal
  // reader knows neither, so the text is tidied in the arena first.
  const std::string_view text = token.text;
  // Tidying only drops characters, so the size of the source text is enough.
  char* tidy = static_cast<char*>(arena_.allocate_bytes(text.size(), 1));
  std::size_t length = 0;
  // This start value means that no point was seen; length can't exceed it, so the test after the
  // loop then fails.
  std::size_t point = text.size();
  for (const char byte : text) {
    if (byte == '.') {
      // The index counts in the tidied text: for "1_000.5" it is 4, not 5.
      point = length;
    }
    if (byte != '_') {
      tidy[length++] = byte;
    }
  }
  // Removes a point that has no digits after it. "1_.e1" is tidied to "1.e1", the point at index 1
  // is followed by "e", and the rest moves left to give "1e1". "1._" becomes "1." and then "1".
  // The test for the end comes first, so the character after the point is read only if there is
  // one.
  if (point < length && (point + 1 == length || tidy[point + 1] == 'e')) {
    std::copy(tidy + point + 1, tidy + length, tidy + point);
    --length;
  }
  const std::optional<types::Decimal> value =
      types::Decimal::from_number_text(std::string_view(tidy, length));
  if (!value) {
    // The error quotes the source text, not the tidied one. The token stays unread, so "1e100"
    // ends as an Incomplete parse.
    return error_node(AstNodeError::invalid_number(text, token.span));
  }
  advance();
  return node(NumberNode{*value});
}

const Node* Parser::parse_string_literal() {
  const QuotationMark mark = std::get<QuotationMark>(current()->kind);
  advance();
  const Token* content = current();
  // Both tokens are asked for before either result is looked at, so a missing text doesn't keep
  // the closing mark from being consumed. If both are missing, the text is the one reported.
  // Getting past the first check also means that content is not null.
  const Node* missing_text = expect_token(LiteralToken{});
  const Node* missing_close = expect_token(mark);
  if (missing_text != nullptr) {
    return missing_text;
  }
  if (missing_close != nullptr) {
    return missing_close;
  }
  return node(StringNode{content->text});
}

const Node* Parser::parse_template() {
  advance();  // the opening backtick
  ArenaVector<const Node*> parts(arena_);
  // Stops at the closing backtick or when the tokens run out; the check after the loop catches the
  // second case.
  while (const Token* token = current()) {
    if (token->kind == TokenKind(QuotationMark::Backtick)) {
      break;
    }
    if (std::holds_alternative<LiteralToken>(token->kind)) {
      parts.push_back(node(StringNode{token->text}));
      advance();
    } else if (token->kind == TokenKind(TemplateStringPart::ExpressionEnd)) {
      advance();  // a stray "}"
    } else if (token->kind == TokenKind(TemplateStringPart::ExpressionStart)) {
      advance();
      parts.push_back(nested(0));
      if (const Node* missing = expect_token(TemplateStringPart::ExpressionEnd)) {
        // The loop goes on, and the next token decides what becomes of this error. A literal or
        // the closing backtick keeps it as a part, but the "2" in "`${1 2}`" is no template token,
        // so the whole template is replaced by an error.
        parts.push_back(missing);
      }
    } else {
      return error_node(AstNodeError::unexpected_token(token_kind_name(token->kind),
                                                       "Valid TemplateString token", token->span));
    }
  }
  if (const Node* missing = expect_token(QuotationMark::Backtick)) {
    return missing;
  }
  return node(TemplateStringNode{parts.finish()});
}

const Node* Parser::parse_array() {
  advance();  // "["
  ArenaVector<const Node*> elements(arena_);
  while (true) {
    if (current() != nullptr && current()->is_bracket(Bracket::RightSquareBracket)) {
      break;
    }
    // Every round after the first must consume a comma, which also stops the loop when the input
    // ends. "[1," stores an error element for the absent value, then fails here, and the elements
    // are dropped in favour of this error.
    if (!elements.empty()) {
      if (const Node* missing = expect_token(Operator::of_class(OperatorClass::Comma))) {
        return missing;
      }
      if (current() != nullptr && current()->is_bracket(Bracket::RightSquareBracket)) {
        break;  // a trailing comma
      }
    }
    elements.push_back(nested(0));
  }
  // Both breaks leave "]" as the current token, so it needs no check.
  advance();  // "]"
  // Only the node is kept and the assignable flag is dropped, so a chain on an array can't start
  // an assignment.
  return parse_postfix(node(ArrayNode{elements.finish()})).node;
}

const Node* Parser::parse_object_key() {
  const Token* token = current();
  if (token == nullptr) {
    return error_here("Expected an object key");
  }
  // Words, numbers and keywords become string keys without being evaluated, so {4: 5} has the key
  // '4'. Only the "[k]" form takes an expression as its key.
  struct KeyOf {
    Parser& parser;
    const Token& token;

    const Node* taken(std::string_view text) const {
      parser.advance();
      return parser.node(StringNode{text});
    }
    const Node* operator()(bool value) const { return taken(value ? "true" : "false"); }
    const Node* operator()(NumberToken) const { return taken(token.text); }
    const Node* operator()(LiteralToken) const { return taken(token.text); }
    const Node* operator()(IdentifierKind kind) const {
      switch (kind) {
        case IdentifierKind::ContextReference: return taken("$");
        case IdentifierKind::RootReference: return taken("$root");
        case IdentifierKind::CallbackReference: return taken("#");
        case IdentifierKind::Null: break;
      }
      return taken("null");
    }
    const Node* operator()(QuotationMark mark) const {
      if (mark == QuotationMark::Backtick) {
        return template_key();
      }
      return parser.parse_string_literal();
    }
    const Node* operator()(TemplateStringPart) const { return template_key(); }
    const Node* operator()(Bracket bracket) const {
      if (bracket != Bracket::LeftSquareBracket) {
        return operator_key();
      }
      parser.advance();
      const Node* key = parser.nested(0);
      if (const Node* missing = parser.expect_token(Bracket::RightSquareBracket)) {
        // The error then serves as the key and parse_object goes on, so "{[k: 1}" still keeps its
        // value.
        return missing;
      }
      return key;
    }
    const Node* operator()(Operator) const { return operator_key(); }

    // Neither this nor operator_key consumes the token. In "{`a`: 1}" parse_object therefore finds
    // the backtick where it expects ":" and returns that error instead of this one.
    const Node* template_key() const {
      return parser.error_node(
          AstNodeError::custom("TemplateString expression not supported as object key", token.span));
    }
    const Node* operator_key() const {
      return parser.error_node(
          AstNodeError::custom("Operator is not supported as object key", token.span));
    }
  };
  return std::visit(KeyOf{*this, *token}, token->kind);
}

const Node* Parser::parse_object() {
  advance();  // "{"
  ArenaVector<NodePair> pairs(arena_);
  if (current() != nullptr && current()->is_bracket(Bracket::RightCurlyBracket)) {
    advance();
    return node(ObjectNode{pairs.finish()});
  }
  while (true) {
    const Node* key = parse_object_key();
    if (const Node* missing = expect_token(Operator::of_class(OperatorClass::Slice))) {
      return missing;
    }
    const Node* value = nested(0);
    pairs.push_back(NodePair{key, value});

    const Token* next = current();
    if (next == nullptr) {
      // The pairs read so far are kept, and the error is added as the value of a null key.
      pairs.push_back(NodePair{node(NullNode{}), expect_token(Bracket::RightCurlyBracket)});
      break;
    }
    if (next->is_bracket(Bracket::RightCurlyBracket)) {
      advance();
      break;
    }
    if (next->is_operator_class(OperatorClass::Comma)) {
      advance();
      // A key must follow, so unlike in an array a trailing comma fails: "{a: 1,}" stops at the
      // "}".
      continue;
    }
    return error_node(AstNodeError::custom("Invalid object syntax", next->span));
  }
  // No postfix chain is read after an object, so "{a: 1}.a" leaves ".a" over.
  return node(ObjectNode{pairs.finish()});
}

}  // namespace qel::expression
