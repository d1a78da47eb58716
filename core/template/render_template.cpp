#include "core/template/render_template.h"

#include <utility>
#include <vector>

#include "core/template/interpreter.h"
#include "core/template/lexer.h"
#include "core/template/parser.h"
#include "core/types/support/white_space.h"

namespace qel::templating {

namespace {

// Room for the tokens and parts of a template of a few placeholders, so that the common ones are
// read with one allocation each.
constexpr std::size_t usual_tokens = 16;
constexpr std::size_t usual_parts = 8;

// Every marker is checked before anything is evaluated.
template <typename Interpret>
std::expected<types::Variable, TemplateRenderError> render_parts(std::string_view text,
                                                                 const Interpret& interpret) {
  std::vector<TemplatePart> parts;
  if (const auto parsed = parse_template_text(text, parts); !parsed) {
    return std::unexpected(parsed.error());
  }
  auto rendered = interpret(parts);
  if (!rendered) {
    return std::unexpected(std::move(rendered.error()));
  }
  return std::move(*rendered);
}

}  // namespace

std::expected<void, TemplateParserError> parse_template_text(std::string_view text,
                                                             std::vector<TemplatePart>& parts) {
  const std::string_view trimmed = types::trim_white_space(text);
  std::vector<TemplateToken> tokens;
  tokens.reserve(usual_tokens);
  lex_template(trimmed, tokens);
  parts.reserve(usual_parts);
  return parse_template(tokens, parts);
}

std::expected<types::Variable, TemplateRenderError> render_template(std::string_view text,
                                                                    types::Variable context) {
  return render_parts(text, [&](std::span<const TemplatePart> parts) {
    return interpret_template(parts, std::move(context));
  });
}

std::expected<types::Variable, TemplateRenderError> render_template(std::string_view text,
                                                                    expression::Isolate& isolate,
                                                                    const PartRunner& run_part) {
  return render_parts(text, [&](std::span<const TemplatePart> parts) {
    return interpret_template(parts, isolate, run_part);
  });
}

}  // namespace qel::templating
