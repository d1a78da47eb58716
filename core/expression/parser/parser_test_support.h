#pragma once

// Test helper: lexes and parses a source the way an evaluation does and reports the tree (also
// when the parse fails) together with the outcome.

#include <string>
#include <string_view>
#include <vector>

#include "core/expression/arena/arena.h"
#include "core/expression/lexer/lexer.h"
#include "core/expression/parser/parse.h"
#include "core/expression/parser/tree_printer.h"

namespace qel::expression::testing_support {

struct Parsed {
  std::string tree;     // empty after a lexer error
  std::string outcome;  // "" when the parse succeeds, "Incomplete", or the reported node's text
};

inline Parsed parse_for_test(std::string_view source, ParseFlavour flavour) {
  std::vector<Token> tokens;
  if (auto lexed = lex_source(source, tokens); !lexed) {
    return {"", "Lexer: " + lexer_error_text(lexed.error())};
  }
  Arena arena;
  Parser parser(tokens, arena, flavour);
  const Node* root =
      flavour == ParseFlavour::Standard ? parser.parse_expression(0) : parser.parse_unary_test();
  Parsed parsed{print_tree(root), ""};
  if (!parser.consumed_all()) {
    parsed.outcome = "Incomplete";
  } else if (const AstNodeError* error = find_parser_error(root)) {
    parsed.outcome = ast_node_error_text(*error);
  }
  return parsed;
}

}  // namespace qel::expression::testing_support
