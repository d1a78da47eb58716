#pragma once

// Splits template text into literal runs and the "{{" / "}}" markers around placeholders.
// Braces that do not come in pairs are ordinary text, so no input is a lexer error.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qel::templating {

enum class TemplateTokenKind : std::uint8_t { Text, Open, Close };

struct TemplateToken {
  TemplateTokenKind kind;
  std::string_view text;  // a slice of the lexed text; "{{" or "}}" for the markers

  friend bool operator==(const TemplateToken&, const TemplateToken&) = default;
};

// Appends the tokens of `text` to `out` (which is not emptied first). Text tokens are never
// empty: adjacent markers produce nothing between them. Works on bytes, so multi-byte
// characters pass through whole.
void lex_template(std::string_view text, std::vector<TemplateToken>& out);

}  // namespace qel::templating
