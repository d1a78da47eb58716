/*
 * Reads fields of JavaScript objects and converts scalars, with failures that say what was wrong.
 * A field goes through read_optional_property, then one of the scalar readers, and
 * with_field_suffix adds the place to a failure's message. A failed read may leave an exception
 * pending, which is either rethrown with the error or dropped by clear_pending_exception.
 * run_own_script stands apart and evaluates a script's source text.
 */
#include "bindings/nodejs/src/binding/js_property.h"

#include <utility>

#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/number_text.h"
#include "core/types/support/expected.h"

namespace qel::bindings {

std::expected<std::optional<napi_value>, ErrorValue> read_optional_property(napi_env env,
                                                                           napi_value object,
                                                                           const char* name) {
  napi_value value = nullptr;
  const napi_status status = napi_get_named_property(env, object, name, &value);
  if (status != napi_ok) {
    // The status of the read itself, even when it left an exception pending: the exception is
    // what gets thrown, and a caller that reports a message instead clears it.
    return std::unexpected(
        status_error(status, std::string("Failed to get property with field `") + name + "`"));
  }
  napi_valuetype type = napi_undefined;
  if (auto typed = check(napi_typeof(env, value, &type), "Failed to read a property's type");
      !typed) {
    return std::unexpected(std::move(typed.error()));
  }
  // Only undefined counts as absent; a null field comes back as a value, for the caller's
  // conversion to accept or refuse.
  if (type == napi_undefined) return std::nullopt;
  return value;
}

ErrorValue with_field_suffix(ErrorValue error, std::string_view place) {
  // Status and cause pass through untouched; only the message grows.
  error.message.append(" on ").append(place);
  return error;
}

std::expected<std::uint32_t, ErrorValue> read_uint32(napi_env env, napi_value value,
                                                     std::string_view target) {
  std::uint32_t result = 0;
  // Fails on a value that is not a number, but not on a number out of range: 4294967301 reads as 5
  // and -1 as 4294967295. Callers that must notice this use read_exact_uint32.
  const napi_status status = napi_get_value_uint32(env, value, &result);
  if (status != napi_ok) {
    return std::unexpected(status_error(status, "Cannot convert a " +
                                                    std::string(value_kind_name(env, value)) +
                                                    " into an integer of type `" +
                                                    std::string(target) + "`"));
  }
  return result;
}

std::expected<std::uint32_t, ErrorValue> read_exact_uint32(napi_env env, napi_value value,
                                                           std::string_view target) {
  QEL_ASSIGN_OR_RETURN(const std::uint32_t result, read_uint32(env, value, target));
  double number = 0;
  QEL_TRY(check(napi_get_value_double(env, value, &number), "Failed to read a number"));
  // The integer has already been cut or wrapped, so any loss shows as a difference from the
  // double: 2.5 became 2, -5 became 4294967291, and NaN equals nothing.
  if (number == static_cast<double>(result)) return result;  // -0 too
  auto text = json_number_from_double(number);
  // When the number has no JSON text, the wording of that refusal fills the parentheses instead.
  const std::string shown =
      text ? text->text() : std::string(number_refusal_text(text.error()));
  return std::unexpected(status_error(napi_invalid_arg, "Cannot convert a number (" + shown +
                                                            ") into an integer of type `" +
                                                            std::string(target) + "`"));
}

std::expected<bool, ErrorValue> read_bool(napi_env env, napi_value value) {
  bool result = false;
  // Nothing is coerced: 1 or the string "true" fails here rather than counting as true.
  const napi_status status = napi_get_value_bool(env, value, &result);
  if (status != napi_ok) {
    return std::unexpected(status_error(
        status, "Cannot convert a " + std::string(value_kind_name(env, value)) + " into a boolean"));
  }
  return result;
}

void clear_pending_exception(napi_env env) noexcept {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
  }
}

std::expected<napi_value, ErrorValue> run_own_script(napi_env env, std::string_view source,
                                                     std::string_view failure) {
  napi_value text = nullptr;
  napi_value completion = nullptr;
  QEL_TRY(check(napi_create_string_utf8(env, source.data(), source.size(), &text), failure));
  // A script that throws gives the pending exception as the error, not `failure`, because check
  // goes through call_failure.
  QEL_TRY(check(napi_run_script(env, text, &completion), failure));
  return completion;
}

}  // namespace qel::bindings
