#pragma once

// The payload of an error node: what went wrong and where. Texts are views of the source, of
// constant texts, or of texts copied into the arena, so an error lives as long as its tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/expression/lexer/token.h"

namespace qel::expression {

struct AstNodeError {
  enum class Kind : std::uint8_t {
    UnknownBuiltIn,   // text: the name
    UnknownMethod,    // text: the name
    UnexpectedToken,  // text: what was received; expected: what was expected
    InvalidNumber,    // text: the number
    InvalidProperty,  // text: the property
    Custom,           // text: the message
  };

  Kind kind;
  std::string_view text;
  std::string_view expected;
  Span span;

  static constexpr AstNodeError unknown_built_in(std::string_view name, Span span) noexcept {
    return {Kind::UnknownBuiltIn, name, {}, span};
  }
  static constexpr AstNodeError unknown_method(std::string_view name, Span span) noexcept {
    return {Kind::UnknownMethod, name, {}, span};
  }
  static constexpr AstNodeError unexpected_token(std::string_view received,
                                                 std::string_view expected, Span span) noexcept {
    return {Kind::UnexpectedToken, received, expected, span};
  }
  static constexpr AstNodeError invalid_number(std::string_view number, Span span) noexcept {
    return {Kind::InvalidNumber, number, {}, span};
  }
  static constexpr AstNodeError invalid_property(std::string_view property, Span span) noexcept {
    return {Kind::InvalidProperty, property, {}, span};
  }
  static constexpr AstNodeError custom(std::string_view message, Span span) noexcept {
    return {Kind::Custom, message, {}, span};
  }

  friend constexpr bool operator==(const AstNodeError&, const AstNodeError&) noexcept = default;
};

// "Unknown function `{name}` at ({start}, {end})", "Unexpected token: {received} at
// ({start}, {end}); Expected {expected}.", "{message} at ({start}, {end})", ...
void append_ast_node_error_text(std::string& out, const AstNodeError& error);
std::string ast_node_error_text(const AstNodeError& error);

}  // namespace qel::expression
