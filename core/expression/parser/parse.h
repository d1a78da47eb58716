#pragma once

// The parse step of an evaluation: a token list to a syntax tree without error nodes, or the
// reason there is none. Leftover tokens are reported before error nodes.

#include <expected>
#include <span>

#include "core/expression/arena/arena.h"
#include "core/expression/lexer/token.h"
#include "core/expression/parser/node.h"
#include "core/expression/parser/parser.h"
#include "core/expression/parser/parser_error.h"

namespace qel::expression {

std::expected<const Node*, ParserError> parse_tokens(std::span<const Token> tokens, Arena& arena,
                                                     ParseFlavour flavour);

}  // namespace qel::expression
