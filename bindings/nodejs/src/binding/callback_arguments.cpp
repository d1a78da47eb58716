/*
 * Refuses a constructor callback that was called without `new`, by asking Node-API for new.target
 * and building an invalid-argument error that carries the class name.
 */
#include "bindings/nodejs/src/binding/callback_arguments.h"

#include <string>

#include "core/types/support/expected.h"

namespace qel::bindings {

std::expected<void, ErrorValue> require_new_target(napi_env env, napi_callback_info info,
                                                   std::string_view class_name) {
  napi_value new_target = nullptr;
  QEL_TRY(check(napi_get_new_target(env, info, &new_target), "Failed to read new.target"));
  // Node-API leaves new.target null when the call was a plain one.
  if (new_target != nullptr) return {};
  std::string message = "Class constructor ";
  message.append(class_name);
  message += " cannot be invoked without 'new'";
  return std::unexpected(status_error(napi_invalid_arg, std::move(message)));
}

}  // namespace qel::bindings
