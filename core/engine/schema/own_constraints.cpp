#include "core/engine/schema/own_constraints.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "core/engine/schema/json_value_adapter.h"
#include "core/engine/schema/multiple_of.h"
#include "core/engine/schema/schema_regex.h"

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

// The text of a number value of ours; null for anything else (a property name is a string).
const types::JsonNumber* number_of(const valijson::adapters::Adapter& target) {
  const auto* ours = dynamic_cast<const JsonValueAdapter*>(&target);
  if (ours == nullptr || ours->json() == nullptr) return nullptr;
  return ours->json()->as_number();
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
    matched = regex_finds(*regex_, text);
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

bool MultipleOfConstraint::validate(const valijson::adapters::Adapter& target,
                                   const std::vector<std::string>& context,
                                   valijson::ValidationResults* results) const {
  const types::JsonNumber* number = number_of(target);
  if (number == nullptr) return true;
  DecimalParts value;
  std::optional<bool> multiple;
  if (read_decimal_parts(number->text(), value)) multiple = is_exact_multiple(value, divisor_);
  if (!multiple) multiple = is_nearly_multiple(read_number(number->text()).nearest, nearest_);
  if (!*multiple && results != nullptr) {
    results->pushError(context, "Value should be a multiple of " + text_);
  }
  return *multiple;
}

valijson::constraints::Constraint* MultipleOfConstraint::cloneInto(void* place) const {
  return ::new (place) MultipleOfConstraint(*this);
}

valijson::constraints::Constraint* RegexPatternBuilder::make(
    const valijson::adapters::Adapter& value) const {
  const std::string pattern = string_keyword_value(value, "pattern");
  std::shared_ptr<const re2::RE2> regex = compile_schema_regex(pattern);
  if (!regex) {
    throw std::runtime_error("Invalid regular expression in 'pattern' constraint: " + pattern);
  }
  return new RegexPatternConstraint(std::move(regex));
}

valijson::constraints::Constraint* FormatBuilder::make(
    const valijson::adapters::Adapter& value) const {
  return new FormatConstraint(asserted_format(string_keyword_value(value, "format")));
}

valijson::constraints::Constraint* MultipleOfBuilder::make(
    const valijson::adapters::Adapter& value) const {
  const types::JsonNumber* number = number_of(value);
  DecimalParts divisor;
  if (number == nullptr || !read_decimal_parts(number->text(), divisor) || divisor.is_zero() ||
      divisor.negative) {
    throw std::runtime_error("Expected a number greater than 0 for 'multipleOf' constraint.");
  }
  const double nearest = read_number(number->text()).nearest;
  return new MultipleOfConstraint(std::move(divisor), nearest, number->text());
}

}  // namespace qel::engine::schema
