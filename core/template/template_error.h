#pragma once

// The error of rendering a template: a misplaced marker, or the error of the first placeholder
// whose expression failed.

#include <string>
#include <variant>

#include "core/expression/isolate/isolate_error.h"
#include "core/template/parser.h"

namespace qel::templating {

using TemplateRenderError = std::variant<TemplateParserError, expression::IsolateError>;

// "parser error: Open bracket", or "isolate error: " and the isolate error's display text.
std::string template_render_error_display(const TemplateRenderError& error);

// {"type":"templateParserError","value":"openBracket"} for a marker; for an expression the
// isolate error's own JSON text, unwrapped, so callers see the same JSON as for an expression.
void serialize_template_error(const TemplateRenderError& error, std::string& out);
std::string serialize_template_error(const TemplateRenderError& error);

}  // namespace qel::templating
