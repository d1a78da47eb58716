#pragma once

// The lexer: source bytes to a flat token list. Every decision is taken on single ASCII bytes;
// bytes of 0x80 and above only pass through inside quoted strings and template text.

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "core/expression/lexer/lexer_error.h"
#include "core/expression/lexer/token.h"

namespace qel::expression {

struct LexerState {
  std::string_view source;
  std::size_t position = 0;
  std::vector<Token>* tokens = nullptr;
};

// Lexes the whole source, appending to `tokens` (which the caller empties first). The first error
// ends the loop; tokens appended before it stay in the list.
std::expected<void, LexerError> lex_source(std::string_view source, std::vector<Token>& tokens);

// Scans the item that starts at the current position (`byte` is the byte there), appends its
// tokens and leaves the position after it.
std::expected<void, LexerError> lex_token(LexerState& state, unsigned char byte);

// Whether any token is the range operator "..".
bool tokens_have_range(const std::vector<Token>& tokens) noexcept;

}  // namespace qel::expression
