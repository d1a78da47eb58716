#include "core/expression/parser/parser_error.h"

namespace qel::expression {

std::string parser_error_text(const ParserError& error) {
  return error.kind == ParserError::Kind::Incomplete ? std::string("Incomplete parser output")
                                                     : error.text;
}

std::string parser_error_debug_text(const ParserError& error) {
  if (error.kind == ParserError::Kind::Incomplete) {
    return "Incomplete";
  }
  std::string out = "NodeError(\"";
  for (const char byte : error.text) {
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += byte;
    }
  }
  out += "\")";
  return out;
}

}  // namespace qel::expression
