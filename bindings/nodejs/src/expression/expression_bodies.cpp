#include "bindings/nodejs/src/expression/expression_bodies.h"

#include <utility>

#include "core/expression/isolate/entry_points.h"
#include "core/template/render_template.h"
#include "core/types/limits.h"
#include "core/types/variable/expansion.h"
#include "core/types/variable/json_conversion.h"

namespace qel::bindings {
namespace {

// Error texts are short; one allocation covers nearly all of them.
constexpr std::size_t error_text_capacity = 128;

std::expected<types::Variable, BodyFailure> context_variable(const types::JsonGraph& context) {
  auto variable = types::variable_from_json_graph(context);
  if (!variable) {
    std::string message = "Failed to convert the context: ";
    message.append(types::json_conversion_error_text(variable.error()));
    return std::unexpected(BodyFailure{BodyFailureKind::ContextConversion, std::move(message)});
  }
  return std::move(*variable);
}

BodyFailure isolate_failure(const expression::IsolateError& error) {
  std::string text;
  text.reserve(error_text_capacity);
  expression::serialize_isolate_error(error, text);
  return BodyFailure{BodyFailureKind::Evaluation, std::move(text)};
}

BodyFailure template_failure(const templating::TemplateRenderError& error) {
  std::string text;
  text.reserve(error_text_capacity);
  templating::serialize_template_error(error, text);
  return BodyFailure{BodyFailureKind::Evaluation, std::move(text)};
}

// A result sharing its containers many times would expand past any memory as a JSON tree.
BodyResult converted_result(types::Variable result) {
  if (!types::expanded_units_within(result, types::limits::max_result_expansion_units)) {
    return std::unexpected(isolate_failure(expression::IsolateError::result_too_large()));
  }
  return types::variable_into_json(std::move(result));
}

}  // namespace

BodyResult run_expression(std::string_view source, const types::JsonGraph& context) {
  auto variable = context_variable(context);
  if (!variable) return std::unexpected(std::move(variable.error()));
  auto result = expression::evaluate_expression(source, std::move(*variable));
  if (!result) return std::unexpected(isolate_failure(result.error()));
  return converted_result(std::move(*result));
}

BodyResult run_unary_expression(std::string_view source, const types::JsonGraph& context) {
  auto variable = context_variable(context);
  if (!variable) return std::unexpected(std::move(variable.error()));
  auto result = expression::evaluate_unary_expression(source, std::move(*variable));
  if (!result) return std::unexpected(isolate_failure(result.error()));
  return types::JsonValue(*result);
}

BodyResult run_template(std::string_view source, const types::JsonGraph& context) {
  auto variable = context_variable(context);
  if (!variable) return std::unexpected(std::move(variable.error()));
  auto result = templating::render_template(source, std::move(*variable));
  if (!result) return std::unexpected(template_failure(result.error()));
  return converted_result(std::move(*result));
}

}  // namespace qel::bindings
