#pragma once

// Reading the fields of option and answer objects, and the scalar conversions those fields go
// through. A field's failure message ends with where it was read (" on QelEvaluateOptions.trace"),
// which the caller appends with with_field_suffix.

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// The property's value; nothing when it is undefined (an absent field). A failed read (the
// object is undefined or null, a getter threw) gives the read's status and "Failed to get
// property with field `name`"; the exception it raised stays pending, so that throwing the error
// rethrows it.
std::expected<std::optional<napi_value>, ErrorValue> read_optional_property(napi_env env,
                                                                           napi_value object,
                                                                           const char* name);

// The message followed by " on " and the place, as in " on QelConfig.httpAuth".
ErrorValue with_field_suffix(ErrorValue error, std::string_view place);

// napi_get_value_uint32 (fractions cut toward zero, wrapping modulo 2^32); a value that is not a
// number is refused with NumberExpected, naming what it was and the target ("u32", "u8").
std::expected<std::uint32_t, ErrorValue> read_uint32(napi_env env, napi_value value,
                                                     std::string_view target);
// A number that is an unsigned 32-bit integer as it is; a non-number as read_uint32 refuses it,
// and a negative, fractional, non-finite or too large number with InvalidArg and the same
// message naming the number ("Cannot convert a number (-5) into an integer of type `u32`").
std::expected<std::uint32_t, ErrorValue> read_exact_uint32(napi_env env, napi_value value,
                                                           std::string_view target);
// A boolean; anything else is refused with BooleanExpected.
std::expected<bool, ErrorValue> read_bool(napi_env env, napi_value value);

// Clears the exception a failed call left pending, when the failure is reported as a message
// instead of being rethrown.
void clear_pending_exception(napi_env env) noexcept;

// Runs one of the module's own scripts and gives its completion value; `failure` names it in the
// error of a script that could not be made or run.
std::expected<napi_value, ErrorValue> run_own_script(napi_env env, std::string_view source,
                                                     std::string_view failure);

}  // namespace qel::bindings
