#pragma once

// Error texts that several parts of the module raise alike; each reaches JavaScript as a plain
// error with code "GenericFailure" and exactly this message, with no cause.

#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// A private constructor called from JavaScript.
inline constexpr std::string_view private_constructor_text = "Private constructor";
// An asynchronous task that ended (failed or was cancelled) without producing its outcome.
inline constexpr std::string_view hook_timed_out_text = "Hook timed out";
// QelEvaluateOptions.trace naming no trace mode.
inline constexpr std::string_view invalid_evaluation_mode_text = "invalid evaluation mode";
// getField / getFieldRaw finding nothing at the path.
inline constexpr std::string_view json_path_not_found_text = "Failed to find JSON path";

inline ErrorValue fixed_error(std::string_view text) { return own_error(text); }

}  // namespace qel::bindings
