#pragma once

// Regular expressions of schemas ("pattern", "patternProperties"): the expression language's
// dialect, translated for RE2, which matches in linear time and never recurses per character.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace qel::engine::schema {

// Null when the translator or RE2 refuses the pattern.
std::shared_ptr<const re2::RE2> compile_schema_regex(std::string_view pattern);

// True when the regular expression matches somewhere in `text` (schema patterns are not
// anchored).
bool regex_finds(const re2::RE2& regex, std::string_view text);

// The patterns of every "patternProperties" of one schema, compiled once with it.
class PropertyPatterns {
 public:
  // Throws std::runtime_error naming the first pattern refused.
  explicit PropertyPatterns(const std::vector<std::string>& patterns);

  // Null for a pattern that was not compiled with the schema.
  const re2::RE2* find(std::string_view pattern) const noexcept;

 private:
  std::map<std::string, std::shared_ptr<const re2::RE2>, std::less<>> compiled_;
};

}  // namespace qel::engine::schema
