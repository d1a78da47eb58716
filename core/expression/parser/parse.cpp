/*
 * Runs one parser over the tokens, entering by the rule of the chosen flavour, and returns its
 * root only once the tokens are used up and the tree holds no error node.
 */
#include "core/expression/parser/parse.h"

namespace qel::expression {

std::expected<const Node*, ParserError> parse_tokens(std::span<const Token> tokens, Arena& arena,
                                                     ParseFlavour flavour) {
  Parser parser(tokens, arena, flavour);
  const Node* root =
      flavour == ParseFlavour::Standard ? parser.parse_expression(0) : parser.parse_unary_test();
  if (!parser.consumed_all()) {
    return std::unexpected(ParserError::incomplete());
  }
  if (const AstNodeError* error = find_parser_error(root)) {
    return std::unexpected(ParserError::node_error(ast_node_error_text(*error)));
  }
  return root;
}

}  // namespace qel::expression
