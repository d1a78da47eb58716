#include "bindings/nodejs/src/types/evaluate_options.h"

#include <array>
#include <string>
#include <utility>

#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

constexpr std::string_view max_depth_place = "QelEvaluateOptions.maxDepth";
constexpr std::string_view trace_place = "QelEvaluateOptions.trace";

std::expected<std::optional<std::uint8_t>, ErrorValue> read_max_depth(napi_env env,
                                                                      napi_value options) {
  QEL_ASSIGN_OR_RETURN(std::optional<napi_value> field,
                       read_optional_property(env, options, "maxDepth"));
  if (!field) return std::nullopt;
  QEL_ASSIGN_OR_RETURN(std::uint32_t depth, read_uint32(env, *field, "u8"));
  if (depth > 255) return std::unexpected(own_error("Failed to convert u32 to u8"));
  return static_cast<std::uint8_t>(depth);
}

std::expected<std::optional<types::TraceMode>, ErrorValue> read_trace(napi_env env,
                                                                     napi_value options) {
  QEL_ASSIGN_OR_RETURN(std::optional<napi_value> field,
                       read_optional_property(env, options, "trace"));
  if (!field) return std::nullopt;
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, *field, &type), "Failed to read the trace setting"));
  switch (type) {
    case napi_null:
      return types::TraceMode::None;
    case napi_boolean: {
      napi_value coerced = nullptr;
      bool on = false;
      QEL_TRY(check(napi_coerce_to_bool(env, *field, &coerced), "Failed to read the trace setting"));
      QEL_TRY(check(napi_get_value_bool(env, coerced, &on), "Failed to read the trace setting"));
      return on ? types::TraceMode::Default : types::TraceMode::None;
    }
    case napi_string: {
      QEL_ASSIGN_OR_RETURN(std::string word, string_text(env, *field));
      std::optional<types::TraceMode> mode = parse_trace_mode(word);
      if (!mode) return std::unexpected(fixed_error(invalid_evaluation_mode_text));
      return *mode;
    }
    default:
      return std::unexpected(own_error("Invalid trace setting"));
  }
}

}  // namespace

std::optional<types::TraceMode> parse_trace_mode(std::string_view text) noexcept {
  struct Word {
    std::string_view text;
    types::TraceMode mode;
  };
  static constexpr std::array<Word, 5> words = {{
      {"none", types::TraceMode::None},
      {"default", types::TraceMode::Default},
      {"string", types::TraceMode::String},
      {"reference", types::TraceMode::Reference},
      {"referenceString", types::TraceMode::ReferenceString},
  }};
  for (const Word& word : words) {
    if (word.text == text) return word.mode;
  }
  return std::nullopt;
}

std::expected<std::optional<QelEvaluateOptions>, ErrorValue> read_evaluate_options(
    napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, value, &type), "Failed to read the evaluation options"));
  if (type == napi_undefined || type == napi_null) return std::nullopt;
  QelEvaluateOptions options;
  auto depth = read_max_depth(env, value);
  if (!depth) return std::unexpected(with_field_suffix(std::move(depth.error()), max_depth_place));
  options.max_depth = *depth;
  auto trace = read_trace(env, value);
  if (!trace) return std::unexpected(with_field_suffix(std::move(trace.error()), trace_place));
  options.trace = *trace;
  return options;
}

engine::EvaluationOptions complete_options(const std::optional<QelEvaluateOptions>& options) noexcept {
  engine::EvaluationOptions completed;
  if (options) {
    if (options->max_depth) completed.max_depth = *options->max_depth;
    if (options->trace) completed.trace = *options->trace;
  }
  return completed;
}

}  // namespace qel::bindings
