#include "core/engine/schema/own_constraints.h"

#include <re2/re2.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/engine/schema/json_value_adapter.h"
#include "core/expression/functions/builtins/regex_translation.h"
#include "core/types/limits.h"

namespace qel::engine::schema {

namespace {

// Hands `use` the text of a string value without copying it when the value is one of ours (a
// checked string may be megabytes long); the other adapters valijson uses (property names go
// through its own string adapter) are read by copy. False when the value is not a string:
// "pattern" and "format" ignore everything else.
template <class Use>
bool with_string(const valijson::adapters::Adapter& target, Use&& use) {
  if (const auto* ours = dynamic_cast<const JsonValueAdapter*>(&target)) {
    if (ours->json() == nullptr) return false;
    const types::JsonString* text = ours->json()->as_string();
    if (text == nullptr) return false;
    use(std::string_view(*text));
    return true;
  }
  if (!target.isString()) return false;
  const std::string text = target.getString();
  use(std::string_view(text));
  return true;
}

std::string string_keyword_value(const valijson::adapters::Adapter& value, const char* keyword) {
  if (!value.isString()) {
    throw std::runtime_error(std::string("Expected a string value for '") + keyword +
                             "' constraint.");
  }
  return value.getString();
}

}  // namespace

bool RegexPatternConstraint::validate(const valijson::adapters::Adapter& target,
                                      const std::vector<std::string>& context,
                                      valijson::ValidationResults* results) const {
  bool matched = true;
  with_string(target, [&](std::string_view text) {
    matched = re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *regex_);
  });
  if (!matched && results != nullptr) {
    results->pushError(context, "Failed to match regex specified by 'pattern' constraint.");
  }
  return matched;
}

valijson::constraints::Constraint* RegexPatternConstraint::cloneInto(void* place) const {
  return ::new (place) RegexPatternConstraint(*this);
}

bool FormatConstraint::validate(const valijson::adapters::Adapter& target,
                                const std::vector<std::string>& context,
                                valijson::ValidationResults* results) const {
  bool conforms = true;
  with_string(target, [&](std::string_view text) { conforms = conforms_to_format(format_, text); });
  if (!conforms && results != nullptr) {
    results->pushError(context, std::string(format_failure_message(format_)));
  }
  return conforms;
}

valijson::constraints::Constraint* FormatConstraint::cloneInto(void* place) const {
  return ::new (place) FormatConstraint(*this);
}

valijson::constraints::Constraint* RegexPatternBuilder::make(
    const valijson::adapters::Adapter& value) const {
  const std::string pattern = string_keyword_value(value, "pattern");
  const std::optional<std::string> translated = expression::translate_regex(pattern);
  std::shared_ptr<const re2::RE2> regex;
  if (translated) {
    re2::RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(types::limits::regex_memory_budget);
    regex = std::make_shared<const re2::RE2>(*translated, options);
  }
  if (!regex || !regex->ok()) {
    throw std::runtime_error("Invalid regular expression in 'pattern' constraint: " + pattern);
  }
  return new RegexPatternConstraint(std::move(regex));
}

valijson::constraints::Constraint* FormatBuilder::make(
    const valijson::adapters::Adapter& value) const {
  return new FormatConstraint(asserted_format(string_keyword_value(value, "format")));
}

}  // namespace qel::engine::schema
