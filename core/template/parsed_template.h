#pragma once

// ParsedTemplate: a template read once — trimmed, lexed and split into parts — with its own copy
// of the text, so that rendering it again skips the reading. A template with a misplaced marker
// keeps that error, which every rendering reports before evaluating anything, as a fresh reading
// does. Rendering it gives exactly what render_template gives for its text.

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "core/expression/isolate/isolate.h"
#include "core/template/interpreter.h"
#include "core/template/parser.h"
#include "core/template/template_error.h"
#include "core/types/variable/variable.h"

namespace qel::templating {

class ParsedTemplate {
 public:
  explicit ParsedTemplate(std::string_view text);
  // The parts view the text it holds, which must not move.
  ParsedTemplate(const ParsedTemplate&) = delete;
  ParsedTemplate& operator=(const ParsedTemplate&) = delete;

  // The text as given, untrimmed.
  std::string_view text() const noexcept { return {text_.data(), text_.size()}; }

  // Against an isolate whose environment the caller has set (render_template.h).
  std::expected<types::Variable, TemplateRenderError> render(expression::Isolate& isolate,
                                                             const PartRunner& run_part) const;

 private:
  std::vector<char> text_;
  std::vector<TemplatePart> parts_;
  std::optional<TemplateParserError> error_;
};

}  // namespace qel::templating
