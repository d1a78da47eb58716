#include "core/template/lexer.h"

#include <cstddef>

namespace qel::templating {

void lex_template(std::string_view text, std::vector<TemplateToken>& out) {
  std::size_t run_start = 0;  // where the literal run not yet given out begins
  std::size_t index = 0;
  while (index < text.size()) {
    const char current = text[index];
    // Only a brace followed by the same brace is a marker; everything else joins the run.
    if ((current != '{' && current != '}') || index + 1 >= text.size() ||
        text[index + 1] != current) {
      ++index;
      continue;
    }
    if (index > run_start) {
      out.push_back({TemplateTokenKind::Text, text.substr(run_start, index - run_start)});
    }
    out.push_back({current == '{' ? TemplateTokenKind::Open : TemplateTokenKind::Close,
                   text.substr(index, 2)});
    index += 2;
    run_start = index;
  }
  if (text.size() > run_start) {
    out.push_back({TemplateTokenKind::Text, text.substr(run_start)});
  }
}

}  // namespace qel::templating
