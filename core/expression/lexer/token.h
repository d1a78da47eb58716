#pragma once

// Tokens of the expression language. A token refers to the source text (or to a constant text
// equal to the source bytes) and is only valid while that text lives.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/expression/lexer/operator.h"

namespace qel::expression {

// Byte offsets into the UTF-8 source, end exclusive.
struct Span {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend constexpr bool operator==(Span, Span) noexcept = default;
};

// Appends "({start}, {end})".
void append_span_text(std::string& out, Span span);

enum class IdentifierKind : std::uint8_t { ContextReference, RootReference, CallbackReference, Null };
enum class QuotationMark : std::uint8_t { SingleQuote, DoubleQuote, Backtick };
enum class TemplateStringPart : std::uint8_t { ExpressionStart, ExpressionEnd };

// Also the bracket operand of intervals.
enum class Bracket : std::uint8_t {
  LeftParenthesis,
  RightParenthesis,
  LeftSquareBracket,
  RightSquareBracket,
  LeftCurlyBracket,
  RightCurlyBracket,
};

std::string_view identifier_kind_name(IdentifierKind kind) noexcept;
std::string_view quotation_mark_name(QuotationMark mark) noexcept;
std::string_view template_string_part_name(TemplateStringPart part) noexcept;
std::string_view bracket_name(Bracket bracket) noexcept;

// The payload-free kinds, as distinct types so that TokenKind can be a variant.
struct NumberToken {
  friend constexpr bool operator==(NumberToken, NumberToken) noexcept = default;
};
struct LiteralToken {
  friend constexpr bool operator==(LiteralToken, LiteralToken) noexcept = default;
};

// Alternatives in the order of the kinds: Identifier, Boolean, Number, QuotationMark, Literal,
// Operator, Bracket, TemplateString. Two kinds are equal exactly when a parser's expectation of
// one is met by the other: same alternative and same payload (none for Number and Literal).
using TokenKind = std::variant<IdentifierKind, bool, NumberToken, QuotationMark, LiteralToken,
                               Operator, Bracket, TemplateStringPart>;

// The alternative's name alone ("Identifier", "Operator", ...), without its payload.
std::string_view token_kind_name(const TokenKind& kind) noexcept;

struct Token {
  std::string_view text;
  Span span;
  TokenKind kind;

  bool is_bracket(Bracket bracket) const noexcept {
    const Bracket* held = std::get_if<Bracket>(&kind);
    return held != nullptr && *held == bracket;
  }
  bool is_operator(Operator op) const noexcept {
    const Operator* held = std::get_if<Operator>(&kind);
    return held != nullptr && *held == op;
  }
  bool is_operator_class(OperatorClass operator_class) const noexcept {
    const Operator* held = std::get_if<Operator>(&kind);
    return held != nullptr && held->operator_class() == operator_class;
  }
  const Operator* as_operator() const noexcept { return std::get_if<Operator>(&kind); }
};

}  // namespace qel::expression
