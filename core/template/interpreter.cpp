#include "core/template/interpreter.h"

#include <string>
#include <utility>

#include "core/expression/isolate/isolate.h"

namespace qel::templating {

namespace {

void append_rendered(const types::Variable& value, std::string& out) {
  if (const auto text = value.string_view()) {
    out += *text;
  } else {
    types::variable_to_json_text(value, out);
  }
}

}  // namespace

std::expected<types::Variable, expression::IsolateError> interpret_template(
    std::span<const TemplatePart> parts, types::Variable context) {
  expression::Isolate isolate;
  isolate.set_environment(std::move(context));

  if (parts.empty()) {
    return types::Variable();
  }
  if (parts.size() == 1) {
    const TemplatePart& part = parts.front();
    if (part.kind == TemplatePartKind::Text) {
      return types::variable_from_str(part.text);
    }
    return expression::isolate_run_standard(isolate, part.text);
  }

  std::string rendered;
  for (const TemplatePart& part : parts) {
    if (part.kind == TemplatePartKind::Text) {
      rendered += part.text;
      continue;
    }
    auto value = expression::isolate_run_standard(isolate, part.text);
    if (!value) {
      return std::unexpected(std::move(value.error()));
    }
    append_rendered(*value, rendered);
  }
  return types::variable_from_str(rendered);
}

}  // namespace qel::templating
