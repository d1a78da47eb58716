/*
 * Throws the given message as a JavaScript error, but lets an exception already pending stand.
 */
#include "bindings/nodejs/src/binding/callback_guard.h"

namespace qel::bindings {

void throw_fixed_error(napi_env env, const char* message) noexcept {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) return;
  napi_throw_error(env, "GenericFailure", message);
}

}  // namespace qel::bindings
