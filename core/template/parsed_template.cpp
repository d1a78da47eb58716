#include "core/template/parsed_template.h"

#include <utility>

#include "core/template/render_template.h"

namespace qel::templating {

ParsedTemplate::ParsedTemplate(std::string_view text) : text_(text.begin(), text.end()) {
  if (auto parsed = parse_template_text(this->text(), parts_); !parsed) error_ = parsed.error();
}

std::expected<types::Variable, TemplateRenderError> ParsedTemplate::render(
    expression::Isolate& isolate, const PartRunner& run_part) const {
  if (error_) return std::unexpected(*error_);
  auto rendered = interpret_template(parts_, isolate, run_part);
  if (!rendered) return std::unexpected(std::move(rendered.error()));
  return std::move(*rendered);
}

}  // namespace qel::templating
