#pragma once

// QelEvaluateOptions, the last argument of every evaluation method: the depth limit of nested
// decisions and the trace mode. Each field may be absent; the evaluation fills in the defaults
// (depth 5, no trace) when it starts.

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"
#include "core/engine/engine/evaluation_options.h"

namespace qel::bindings {

struct QelEvaluateOptions {
  std::optional<std::uint8_t> max_depth;
  std::optional<types::TraceMode> trace;
};

// "none", "default", "string", "reference", "referenceString", exactly; anything else has no mode.
std::optional<types::TraceMode> parse_trace_mode(std::string_view text) noexcept;

// Undefined and null give no options. A bad maxDepth is reported before trace is read:
// "Failed to convert u32 to u8 on QelEvaluateOptions.maxDepth" (256 and more), "invalid
// evaluation mode on QelEvaluateOptions.trace" (a word naming no mode), "Invalid trace setting on
// QelEvaluateOptions.trace" (neither a boolean, a string nor null).
std::expected<std::optional<QelEvaluateOptions>, ErrorValue> read_evaluate_options(napi_env env,
                                                                                  napi_value value);

// The options an evaluation runs with: what was given, the defaults for the rest.
engine::EvaluationOptions complete_options(const std::optional<QelEvaluateOptions>& options) noexcept;

}  // namespace qel::bindings
