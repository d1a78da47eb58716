#include "bindings/nodejs/src/binding/cause_chain.h"

#include <array>
#include <charconv>

namespace qel::bindings {
namespace {

// Appends `cause` after its prefix, indenting every line after the first by `indent` blanks so
// that continuation lines start where the first line's text starts.
void append_indented(std::string& out, std::string_view cause, std::size_t indent) {
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = cause.find('\n', start);
    if (!first) {
      out += '\n';
      out.append(indent, ' ');
    }
    out.append(cause.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// The position right-aligned in five columns, then ": ".
void append_position(std::string& out, std::size_t position) {
  std::array<char, 24> digits{};
  const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), position);
  const auto length = static_cast<std::size_t>(end - digits.data());
  if (length < 5) out.append(5 - length, ' ');
  out.append(digits.data(), length);
  out += ": ";
}

}  // namespace

std::string message_with_causes(std::string_view text, std::span<const std::string> causes) {
  std::string out(text);
  if (causes.empty()) return out;
  out += "\n\nCaused by:";
  if (causes.size() == 1) {
    out += "\n    ";
    append_indented(out, causes.front(), 4);
    return out;
  }
  for (std::size_t position = 0; position < causes.size(); ++position) {
    out += '\n';
    append_position(out, position);
    append_indented(out, causes[position], 7);
  }
  return out;
}

}  // namespace qel::bindings
