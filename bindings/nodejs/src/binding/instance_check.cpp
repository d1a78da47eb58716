/*
 * Checks a value against a class by finding the constructor under its name in the environment's
 * ModuleInstance, reading the reference to it and running instanceof. The first step to fail ends
 * the check with its own message, which naming_class completes with the class name.
 */
#include "bindings/nodejs/src/binding/instance_check.h"

#include <string>
#include <utility>

#include "bindings/nodejs/src/binding/module_instance.h"

namespace qel::bindings {
namespace {

std::string naming_class(std::string_view text, std::string_view class_name) {
  std::string message(text);
  message += " class `";
  message.append(class_name);
  message += '`';
  return message;
}

}  // namespace

std::expected<void, ErrorValue> check_instance_of(napi_env env, napi_value value,
                                                  std::string_view class_name) {
  const ModuleInstance* instance = module_instance(env);
  napi_ref reference = instance != nullptr ? instance->constructor(class_name) : nullptr;
  if (reference == nullptr) {
    return std::unexpected(status_error(
        napi_invalid_arg, naming_class("Failed to get constructor of", class_name)));
  }
  napi_value constructor = nullptr;
  // The call can succeed and still give null when the referenced constructor is gone; there is no
  // failing status to pass on then, so GenericFailure stands in.
  if (napi_status status = napi_get_reference_value(env, reference, &constructor);
      status != napi_ok || constructor == nullptr) {
    return std::unexpected(
        status_error(status == napi_ok ? napi_generic_failure : status,
                     naming_class("Failed to get constructor reference of", class_name)));
  }
  bool is_instance = false;
  // instanceof may run JavaScript (Symbol.hasInstance); what that throws is the error.
  if (napi_status status = napi_instanceof(env, value, constructor, &is_instance);
      status != napi_ok) {
    // Unlike status_error, call_failure drops this text when the status is napi_pending_exception,
    // leaving the thrown exception as the error.
    return std::unexpected(
        call_failure(status, naming_class("Failed to check instanceof", class_name)));
  }
  if (!is_instance) {
    return std::unexpected(
        status_error(napi_invalid_arg, naming_class("Value is not instanceof", class_name)));
  }
  return {};
}

}  // namespace qel::bindings
