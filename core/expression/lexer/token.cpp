/*
 * Turns spans and the enumerators used by tokens into text. Spans are appended to a string the
 * caller owns, with the numbers formatted in a small stack buffer, whereas the name functions
 * return views of string literals and allocate nothing. token_kind_name picks its name by the
 * variant's index instead of a switch, so it depends on the order of TokenKind's alternatives.
 */
#include "core/expression/lexer/token.h"

#include <array>
#include <charconv>

namespace qel::expression {

namespace {

void append_number(std::string& out, std::uint32_t value) {
  // A 32-bit value has at most 10 digits (4294967295), so 16 characters suffice and to_chars
  // cannot run out of room.
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  // to_chars writes no terminating zero; result.ptr marks the end of the digits.
  out.append(digits.data(), result.ptr);
}

}  // namespace

void append_span_text(std::string& out, Span span) {
  out += '(';
  append_number(out, span.start);
  out += ", ";
  append_number(out, span.end);
  out += ')';
}

std::string_view identifier_kind_name(IdentifierKind kind) noexcept {
  switch (kind) {
    case IdentifierKind::ContextReference: return "ContextReference";
    case IdentifierKind::RootReference: return "RootReference";
    case IdentifierKind::CallbackReference: return "CallbackReference";
    case IdentifierKind::Null: return "Null";
  }
  return "";
}

std::string_view quotation_mark_name(QuotationMark mark) noexcept {
  switch (mark) {
    case QuotationMark::SingleQuote: return "SingleQuote";
    case QuotationMark::DoubleQuote: return "DoubleQuote";
    case QuotationMark::Backtick: return "Backtick";
  }
  return "";
}

std::string_view template_string_part_name(TemplateStringPart part) noexcept {
  switch (part) {
    case TemplateStringPart::ExpressionStart: return "ExpressionStart";
    case TemplateStringPart::ExpressionEnd: return "ExpressionEnd";
  }
  return "";
}

std::string_view bracket_name(Bracket bracket) noexcept {
  switch (bracket) {
    case Bracket::LeftParenthesis: return "LeftParenthesis";
    case Bracket::RightParenthesis: return "RightParenthesis";
    case Bracket::LeftSquareBracket: return "LeftSquareBracket";
    case Bracket::RightSquareBracket: return "RightSquareBracket";
    case Bracket::LeftCurlyBracket: return "LeftCurlyBracket";
    case Bracket::RightCurlyBracket: return "RightCurlyBracket";
  }
  return "";
}

std::string_view token_kind_name(const TokenKind& kind) noexcept {
  // Must follow the order of TokenKind's alternatives: a Bracket has index 6 and gets names[6].
  // The size comes from the variant, so an added alternative without a name still compiles and
  // yields an empty text.
  static constexpr std::array<std::string_view, std::variant_size_v<TokenKind>> names{
      "Identifier", "Boolean", "Number",  "QuotationMark",
      "Literal",    "Operator", "Bracket", "TemplateString",
  };
  return names[kind.index()];
}

}  // namespace qel::expression
