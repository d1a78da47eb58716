// matches and extract. Patterns are compiled at every call: they are written by the caller and
// nothing keeps them between calls. RE2 matches in time linear in the text whatever the pattern.

#include <re2/re2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/expression/functions/builtins/regex_translation.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::expression::builtins {

namespace {

using types::Variable;

// RE2's defaults are the dialect's: UTF-8, leftmost-first matching with Perl's preferences,
// case-sensitive, "^" and "$" at the ends of the text only.
std::unique_ptr<const re2::RE2> compile(std::string_view pattern) {
  const std::optional<std::string> translated = translate_regex(pattern);
  if (!translated) {
    return nullptr;
  }
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(types::limits::regex_memory_budget);
  auto compiled = std::make_unique<const re2::RE2>(*translated, options);
  return compiled->ok() ? std::move(compiled) : nullptr;
}

FunctionError invalid_regular_expression() { return FunctionError{"Invalid regular expression"}; }

struct TextAndPattern {
  std::string_view text;
  std::unique_ptr<const re2::RE2> regex;
};

std::expected<TextAndPattern, FunctionError> read_text_and_pattern(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const std::string_view text, string_argument(arguments, 0));
  QEL_ASSIGN_OR_RETURN(const std::string_view pattern, string_argument(arguments, 1));
  std::unique_ptr<const re2::RE2> regex = compile(pattern);
  if (!regex) {
    return std::unexpected(invalid_regular_expression());
  }
  return TextAndPattern{text, std::move(regex)};
}

// RE2 tells a group that took no part (no data) from an empty one (data, no size), so the text
// handed to it always has data.
re2::StringPiece re2_text(std::string_view text) {
  return text.data() != nullptr ? re2::StringPiece(text.data(), text.size())
                                : re2::StringPiece("", 0);
}

}  // namespace

FunctionResult matches(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const auto read, read_text_and_pattern(arguments));
  return Variable(re2::RE2::PartialMatch(re2_text(read.text), *read.regex));
}

FunctionResult extract(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const auto read, read_text_and_pattern(arguments));
  const re2::RE2& regex = *read.regex;
  const re2::StringPiece text = re2_text(read.text);
  std::vector<re2::StringPiece> groups(static_cast<std::size_t>(regex.NumberOfCapturingGroups()) +
                                       1);
  if (!regex.Match(text, 0, text.size(), re2::RE2::UNANCHORED, groups.data(),
                   static_cast<int>(groups.size()))) {
    return types::variable_from_array({});
  }
  types::VariableArray parts;
  parts.reserve(groups.size());
  for (const re2::StringPiece& group : groups) {
    // A group that took no part in the match has no text at all, unlike an empty one.
    if (group.data() != nullptr) {
      parts.push_back(types::variable_from_str(std::string_view(group.data(), group.size())));
    }
  }
  return types::variable_from_array(std::move(parts));
}

}  // namespace qel::expression::builtins
