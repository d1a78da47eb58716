#include "core/template/interpreter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/expression/isolate/isolate.h"
#include "core/types/limits.h"
#include "core/types/variable/expansion.h"

namespace qel::templating {

namespace {

// Every part of a rendering spends from one budget: a part sharing its containers many times
// would otherwise write out each of them every time it is met.
bool append_rendered(const types::Variable& value, std::uint64_t& budget, std::string& out) {
  const std::optional<std::uint64_t> units = types::expanded_units_within(value, budget);
  if (!units) return false;
  budget -= *units;
  if (const auto text = value.string_view()) {
    out += *text;
  } else {
    types::variable_to_json_text(value, out);
  }
  return true;
}

}  // namespace

std::expected<types::Variable, expression::IsolateError> interpret_template(
    std::span<const TemplatePart> parts, types::Variable context) {
  expression::Isolate isolate;
  isolate.set_environment(std::move(context));
  return interpret_template(parts, isolate, expression::isolate_run_standard);
}

std::expected<types::Variable, expression::IsolateError> interpret_template(
    std::span<const TemplatePart> parts, expression::Isolate& isolate, const PartRunner& run_part) {
  if (parts.empty()) {
    return types::Variable();
  }
  if (parts.size() == 1) {
    const TemplatePart& part = parts.front();
    if (part.kind == TemplatePartKind::Text) {
      return types::variable_from_str(part.text);
    }
    return run_part(isolate, part.text);
  }

  std::string rendered;
  std::size_t literal_bytes = 0;
  for (const TemplatePart& part : parts) {
    if (part.kind == TemplatePartKind::Text) literal_bytes += part.text.size();
  }
  // Most values are short: a few bytes each on top of the literal text saves regrowing.
  rendered.reserve(literal_bytes + 8 * parts.size());
  std::uint64_t budget = types::limits::max_result_expansion_units;
  for (const TemplatePart& part : parts) {
    if (part.kind == TemplatePartKind::Text) {
      rendered += part.text;
      continue;
    }
    auto value = run_part(isolate, part.text);
    if (!value) {
      return std::unexpected(std::move(value.error()));
    }
    if (!append_rendered(*value, budget, rendered)) {
      return std::unexpected(expression::IsolateError::result_too_large());
    }
  }
  return types::variable_from_str(rendered);
}

}  // namespace qel::templating
