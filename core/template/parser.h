#pragma once

// Pairs the markers of a lexed template into literal parts and expression parts.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "core/template/lexer.h"

namespace qel::templating {

enum class TemplatePartKind : std::uint8_t { Text, Expression };

struct TemplatePart {
  TemplatePartKind kind;
  std::string_view text;  // literal text, or the expression source between the markers

  friend bool operator==(const TemplatePart&, const TemplatePart&) = default;
};

// A marker that does not fit: "{{" inside an open placeholder, or "}}" outside of one.
enum class TemplateParserError : std::uint8_t { OpenBracket, CloseBracket };

std::string_view template_parser_error_text(TemplateParserError error);        // "Open bracket"
std::string_view template_parser_error_json_value(TemplateParserError error);  // "openBracket"

// Appends the parts to `out`. The first misplaced marker decides the error. A placeholder still
// open at the end is not an error: the text after its "{{" is an expression part.
std::expected<void, TemplateParserError> parse_template(std::span<const TemplateToken> tokens,
                                                        std::vector<TemplatePart>& out);

}  // namespace qel::templating
