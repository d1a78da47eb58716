/*
 * Turns a ParserError into display text or debug text. Both functions test the kind first, because
 * an Incomplete error carries an empty text and needs fixed wording of its own.
 */
#include "core/expression/parser/parser_error.h"

#include "core/expression/lexer/lexer_error.h"

namespace qel::expression {

std::string parser_error_text(const ParserError& error) {
  return error.kind == ParserError::Kind::Incomplete ? std::string("Incomplete parser output")
                                                     : error.text;
}

std::string parser_error_debug_text(const ParserError& error) {
  if (error.kind == ParserError::Kind::Incomplete) {
    return "Incomplete";
  }
  std::string out = "NodeError(";
  append_debug_quoted(out, error.text);
  out += ')';
  return out;
}

}  // namespace qel::expression
