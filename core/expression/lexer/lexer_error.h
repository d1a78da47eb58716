#pragma once

// The errors of the lexer. Symbols that are "characters" hold the code point whose value equals
// the offending byte, so a byte of 0x80 or more shows as a character from U+0080 to U+00FF.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/expression/lexer/token.h"

namespace qel::expression {

struct UnexpectedSymbol {
  std::string symbol;
  Span span;
  friend bool operator==(const UnexpectedSymbol&, const UnexpectedSymbol&) = default;
};

struct UnmatchedSymbol {
  char32_t symbol;
  std::uint32_t position;
  friend bool operator==(const UnmatchedSymbol&, const UnmatchedSymbol&) = default;
};

struct UnexpectedEof {
  char32_t symbol;
  std::uint32_t position;
  friend bool operator==(const UnexpectedEof&, const UnexpectedEof&) = default;
};

using LexerError = std::variant<UnexpectedSymbol, UnmatchedSymbol, UnexpectedEof>;

// "Unexpected symbol: {symbol} at ({start}, {end})", "Unmatched symbol: {symbol} at {position}",
// "Unexpected EOF: {symbol} at {position}".
std::string lexer_error_text(const LexerError& error);

// The structured form, e.g. UnmatchedSymbol { symbol: '&', position: 2 }.
std::string lexer_error_debug_text(const LexerError& error);

// Appends text in double quotes with ", \, newline, tab and carriage return escaped: the quoting of
// every debug text of the front end.
void append_debug_quoted(std::string& out, std::string_view text);

}  // namespace qel::expression
