#include "core/template/render_template.h"

#include <utility>
#include <vector>

#include "core/template/interpreter.h"
#include "core/template/lexer.h"
#include "core/template/parser.h"
#include "core/types/support/white_space.h"

namespace qel::templating {

std::expected<types::Variable, TemplateRenderError> render_template(std::string_view text,
                                                                    types::Variable context) {
  const std::string_view trimmed = types::trim_white_space(text);

  std::vector<TemplateToken> tokens;
  lex_template(trimmed, tokens);

  // Every marker is checked before anything is evaluated.
  std::vector<TemplatePart> parts;
  if (const auto parsed = parse_template(tokens, parts); !parsed) {
    return std::unexpected(parsed.error());
  }

  auto rendered = interpret_template(parts, std::move(context));
  if (!rendered) {
    return std::unexpected(std::move(rendered.error()));
  }
  return std::move(*rendered);
}

}  // namespace qel::templating
