#include "core/template/template_error.h"

#include <variant>

#include "core/types/json/json_writer.h"

namespace qel::templating {

std::string template_render_error_display(const TemplateRenderError& error) {
  if (const auto* marker = std::get_if<TemplateParserError>(&error)) {
    std::string out = "parser error: ";
    out += template_parser_error_text(*marker);
    return out;
  }
  std::string out = "isolate error: ";
  out += expression::isolate_error_text(std::get<expression::IsolateError>(error));
  return out;
}

void serialize_template_error(const TemplateRenderError& error, std::string& out) {
  if (const auto* marker = std::get_if<TemplateParserError>(&error)) {
    out += R"({"type":"templateParserError","value":)";
    types::append_json_string(out, template_parser_error_json_value(*marker));
    out += '}';
    return;
  }
  expression::serialize_isolate_error(std::get<expression::IsolateError>(error), out);
}

std::string serialize_template_error(const TemplateRenderError& error) {
  std::string out;
  serialize_template_error(error, out);
  return out;
}

}  // namespace qel::templating
