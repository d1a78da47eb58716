/*
 * Writes an error as readable text with its source position. Each case appends its own wording,
 * and the shared last line adds the span. ast_node_error_text wraps this for callers that have no
 * string to append to.
 */
#include "core/expression/parser/ast_node_error.h"

namespace qel::expression {

void append_ast_node_error_text(std::string& out, const AstNodeError& error) {
  using Kind = AstNodeError::Kind;
  switch (error.kind) {
    case Kind::UnknownBuiltIn:
      out += "Unknown function `";
      out += error.text;
      out += "` at ";
      break;
    case Kind::UnknownMethod:
      out += "Unknown method `";
      out += error.text;
      out += "` at ";
      break;
    case Kind::UnexpectedToken:
      out += "Unexpected token: ";
      out += error.text;
      out += " at ";
      append_span_text(out, error.span);
      out += "; Expected ";
      out += error.expected;
      out += '.';
      // Returns early because here the expected part follows the span, which is already written;
      // going on to the shared call would print the position twice.
      return;
    case Kind::InvalidNumber:
      out += "Invalid number: ";
      out += error.text;
      out += " at ";
      break;
    case Kind::InvalidProperty:
      out += "Invalid property: ";
      out += error.text;
      out += " at ";
      break;
    case Kind::Custom:
      out += error.text;
      out += " at ";
      break;
  }
  append_span_text(out, error.span);
}

std::string ast_node_error_text(const AstNodeError& error) {
  std::string out;
  append_ast_node_error_text(out, error);
  return out;
}

}  // namespace qel::expression
