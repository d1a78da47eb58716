#include "core/template/lexer.h"

#include <cstddef>
#include <optional>

namespace qel::templating {

void lex_template(std::string_view text, std::vector<TemplateToken>& out) {
  std::optional<std::size_t> run_start;
  const auto close_run = [&](std::size_t end) {
    if (run_start) {
      out.push_back({TemplateTokenKind::Text, text.substr(*run_start, end - *run_start)});
      run_start.reset();
    }
  };

  std::size_t index = 0;
  while (index < text.size()) {
    const char current = text[index];
    const bool doubled = (current == '{' || current == '}') && index + 1 < text.size() &&
                         text[index + 1] == current;
    if (doubled) {
      close_run(index);
      out.push_back({current == '{' ? TemplateTokenKind::Open : TemplateTokenKind::Close,
                     text.substr(index, 2)});
      index += 2;
      continue;
    }
    if (!run_start) {
      run_start = index;
    }
    ++index;
  }
  close_run(text.size());
}

}  // namespace qel::templating
