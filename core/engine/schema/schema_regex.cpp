#include "core/engine/schema/schema_regex.h"

#include <re2/re2.h>

#include <optional>
#include <stdexcept>

#include "core/expression/functions/builtins/regex_translation.h"
#include "core/types/limits.h"

namespace qel::engine::schema {

std::shared_ptr<const re2::RE2> compile_schema_regex(std::string_view pattern) {
  const std::optional<std::string> translated = expression::translate_regex(pattern);
  if (!translated) return nullptr;
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(types::limits::regex_memory_budget);
  auto regex = std::make_shared<const re2::RE2>(*translated, options);
  if (!regex->ok()) return nullptr;
  return regex;
}

bool regex_finds(const re2::RE2& regex, std::string_view text) {
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), regex);
}

PropertyPatterns::PropertyPatterns(const std::vector<std::string>& patterns) {
  for (const std::string& written : patterns) {
    // valijson keeps patterns as C strings, cut at a NUL byte, and asks for them so.
    const std::string pattern(written.c_str());
    if (compiled_.contains(pattern)) continue;
    std::shared_ptr<const re2::RE2> regex = compile_schema_regex(pattern);
    if (!regex) {
      throw std::runtime_error("Invalid regular expression in 'patternProperties' constraint: " +
                               pattern);
    }
    compiled_.emplace(pattern, std::move(regex));
  }
}

const re2::RE2* PropertyPatterns::find(std::string_view pattern) const noexcept {
  const auto found = compiled_.find(pattern);
  return found == compiled_.end() ? nullptr : found->second.get();
}

}  // namespace qel::engine::schema
