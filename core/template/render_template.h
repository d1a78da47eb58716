#pragma once

// Rendering a string template: literal text with "{{ expression }}" placeholders, evaluated
// against a context. A template that is one placeholder gives that expression's value with its
// own kind (a number stays a number); anything else gives text.

#include <expected>
#include <string_view>
#include <vector>

#include "core/template/interpreter.h"
#include "core/template/template_error.h"
#include "core/types/variable/variable.h"

namespace qel::templating {

// The template is trimmed of Unicode white space at both ends first; nothing left gives Null.
// Misplaced markers are reported before any placeholder is evaluated.
std::expected<types::Variable, TemplateRenderError> render_template(std::string_view text,
                                                                    types::Variable context);

// The same against an isolate whose environment the caller has set, each expression part run
// by `run_part` (interpreter.h).
std::expected<types::Variable, TemplateRenderError> render_template(std::string_view text,
                                                                    expression::Isolate& isolate,
                                                                    const PartRunner& run_part);

// The reading every rendering starts with: the text trimmed, its markers checked and its parts
// appended to `parts`, which view the text.
std::expected<void, TemplateParserError> parse_template_text(std::string_view text,
                                                             std::vector<TemplatePart>& parts);

}  // namespace qel::templating
