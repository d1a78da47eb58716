#include "core/template/parser.h"

namespace qel::templating {

std::string_view template_parser_error_text(TemplateParserError error) {
  switch (error) {
    case TemplateParserError::OpenBracket: return "Open bracket";
    case TemplateParserError::CloseBracket: return "Close bracket";
  }
  return "Close bracket";
}

std::string_view template_parser_error_json_value(TemplateParserError error) {
  switch (error) {
    case TemplateParserError::OpenBracket: return "openBracket";
    case TemplateParserError::CloseBracket: return "closeBracket";
  }
  return "closeBracket";
}

std::expected<void, TemplateParserError> parse_template(std::span<const TemplateToken> tokens,
                                                        std::vector<TemplatePart>& out) {
  bool inside = false;
  for (const TemplateToken& token : tokens) {
    switch (token.kind) {
      case TemplateTokenKind::Open:
        if (inside) {
          return std::unexpected(TemplateParserError::OpenBracket);
        }
        inside = true;
        break;
      case TemplateTokenKind::Close:
        if (!inside) {
          return std::unexpected(TemplateParserError::CloseBracket);
        }
        inside = false;
        break;
      case TemplateTokenKind::Text:
        out.push_back({inside ? TemplatePartKind::Expression : TemplatePartKind::Text, token.text});
        break;
    }
  }
  return {};
}

}  // namespace qel::templating
