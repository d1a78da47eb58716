#include "core/template/render_template.h"

#include <utility>
#include <vector>

#include "core/template/interpreter.h"
#include "core/template/lexer.h"
#include "core/template/parser.h"
#include "core/types/support/expected.h"
#include "core/types/support/white_space.h"

namespace qel::templating {

std::expected<types::Variable, TemplateRenderError> render_template(std::string_view text,
                                                                    types::Variable context) {
  const std::string_view trimmed = types::trim_white_space(text);

  std::vector<TemplateToken> tokens;
  lex_template(trimmed, tokens);

  // Every marker is checked before anything is evaluated.
  std::vector<TemplatePart> parts;
  QEL_TRY(parse_template(tokens, parts));

  QEL_ASSIGN_OR_RETURN(auto rendered, interpret_template(parts, std::move(context)));
  return rendered;
}

}  // namespace qel::templating
