/*
 * Renders lexer errors as text in two forms: a plain message that writes the symbol as it is, and
 * a structured debug text that quotes and escapes it. Both visit the variant with one lambda per
 * alternative and no catch-all, so a new error type does not compile until both handle it. The
 * helpers append to the string they are given, which lets the pieces be written in order.
 */
#include "core/expression/lexer/lexer_error.h"

#include <array>
#include <charconv>
#include <string_view>

#include "core/types/support/expected.h"

namespace qel::expression {

namespace {

using support::Overloaded;

// A 32-bit value has at most 10 decimal digits, so the buffer cannot be too small and the error
// code of to_chars needs no check.
void append_number(std::string& out, std::uint32_t value) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), result.ptr);
}

// Symbols come from single bytes, so they never exceed U+00FF.
void append_utf8(std::string& out, char32_t symbol) {
  if (symbol < 0x80) {
    out += static_cast<char>(symbol);
  } else {
    // The two-byte form is enough up to U+07FF. For example 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9
    // (0x80 | 0x29).
    out += static_cast<char>(0xC0 | (symbol >> 6));
    out += static_cast<char>(0x80 | (symbol & 0x3F));
  }
}

// Lower case without leading zeros, so a form feed gives "c". Eight digits hold any 32-bit value;
// to_chars writes no terminator, hence the length from result.ptr.
void append_hex(std::string& out, char32_t symbol) {
  std::array<char, 8> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(),
                                    static_cast<std::uint32_t>(symbol), 16);
  out.append(digits.data(), result.ptr);
}

// A character between single quotes, with the usual escapes for quotes, backslash and the
// characters that do not print.
void append_quoted_character(std::string& out, char32_t symbol) {
  out += '\'';
  switch (symbol) {
    case U'\0': out += "\\0"; break;
    case U'\t': out += "\\t"; break;
    case U'\n': out += "\\n"; break;
    case U'\r': out += "\\r"; break;
    case U'\'': out += "\\'"; break;
    case U'\\': out += "\\\\"; break;
    default:
      if (symbol < 0x20 || (symbol >= 0x7F && symbol < 0xA0) || symbol == 0xAD) {
        out += "\\u{";
        append_hex(out, symbol);
        out += '}';
      } else {
        append_utf8(out, symbol);
      }
  }
  out += '\'';
}

}  // namespace

// Works byte by byte and copies everything outside the five escapes unchanged, so UTF-8 sequences
// stay whole and single quotes stay bare.
void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char byte : text) {
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += byte;
    }
  }
  out += '"';
}

// Symbols go in unescaped, so a NUL or carriage return lands in the message itself; the debug form
// is the readable one for those.
std::string lexer_error_text(const LexerError& error) {
  std::string out;
  std::visit(Overloaded{
                 [&](const UnexpectedSymbol& e) {
                   out += "Unexpected symbol: ";
                   out += e.symbol;
                   out += " at ";
                   append_span_text(out, e.span);
                 },
                 [&](const UnmatchedSymbol& e) {
                   out += "Unmatched symbol: ";
                   append_utf8(out, e.symbol);
                   out += " at ";
                   append_number(out, e.position);
                 },
                 [&](const UnexpectedEof& e) {
                   out += "Unexpected EOF: ";
                   append_utf8(out, e.symbol);
                   out += " at ";
                   append_number(out, e.position);
                 },
             },
             error);
  return out;
}

// UnexpectedSymbol holds a string and is shown in double quotes; the other two hold one code point
// and are shown in single quotes.
std::string lexer_error_debug_text(const LexerError& error) {
  std::string out;
  std::visit(Overloaded{
                 [&](const UnexpectedSymbol& e) {
                   out += "UnexpectedSymbol { symbol: ";
                   append_debug_quoted(out, e.symbol);
                   out += ", span: ";
                   append_span_text(out, e.span);
                   out += " }";
                 },
                 [&](const UnmatchedSymbol& e) {
                   out += "UnmatchedSymbol { symbol: ";
                   append_quoted_character(out, e.symbol);
                   out += ", position: ";
                   append_number(out, e.position);
                   out += " }";
                 },
                 [&](const UnexpectedEof& e) {
                   out += "UnexpectedEof { symbol: ";
                   append_quoted_character(out, e.symbol);
                   out += ", position: ";
                   append_number(out, e.position);
                   out += " }";
                 },
             },
             error);
  return out;
}

}  // namespace qel::expression
