/*
 * Carries failures from native code to JavaScript. The builders fill an ErrorValue and create no
 * JavaScript object; error_to_js later turns it into one, choosing between a pending exception,
 * the stored cause and a new Error, and throw_error_value throws that. A cause is held by a
 * JsValueReference, which owns its napi_ref: moving from it leaves null behind, so no reference is
 * deleted twice.
 */
#include "bindings/nodejs/src/binding/error_value.h"

#include <utility>

#include "bindings/nodejs/src/binding/cause_chain.h"
#include "bindings/nodejs/src/binding/status_name.h"

namespace qel::bindings {

JsValueReference::JsValueReference(JsValueReference&& other) noexcept
    : env_(other.env_), reference_(std::exchange(other.reference_, nullptr)) {}

JsValueReference& JsValueReference::operator=(JsValueReference&& other) noexcept {
  if (this != &other) {
    // The old reference has to go while env_ still names the environment it was made in; the next
    // line overwrites that.
    if (reference_ != nullptr) napi_delete_reference(env_, reference_);
    env_ = other.env_;
    reference_ = std::exchange(other.reference_, nullptr);
  }
  return *this;
}

JsValueReference::~JsValueReference() {
  if (reference_ != nullptr) napi_delete_reference(env_, reference_);
}

napi_value JsValueReference::take() noexcept {
  if (reference_ == nullptr) return nullptr;
  napi_value value = nullptr;
  if (napi_get_reference_value(env_, reference_, &value) != napi_ok) value = nullptr;
  // Deleted after the read: the handle in `value` belongs to the current handle scope and keeps
  // the object alive once the reference is gone. The exchange leaves null, so the destructor has
  // nothing left to delete and a second take gives null.
  napi_delete_reference(env_, std::exchange(reference_, nullptr));
  return value;
}

napi_value JsValueReference::get() const noexcept {
  napi_value value = nullptr;
  if (reference_ == nullptr || napi_get_reference_value(env_, reference_, &value) != napi_ok) {
    return nullptr;
  }
  return value;
}

ErrorValue own_error(std::string_view text, std::span<const std::string> causes) {
  return ErrorValue{napi_generic_failure, message_with_causes(text, causes), std::nullopt};
}

ErrorValue status_error(std::int32_t status, std::string message) {
  return ErrorValue{recorded_status(status), std::move(message), std::nullopt};
}

ErrorValue pending_exception() {
  return ErrorValue{napi_pending_exception, "A JavaScript exception is pending", std::nullopt};
}

ErrorValue call_failure(napi_status status, std::string_view step) {
  // The step's text is dropped here, because error_to_js will hand over the exception itself as
  // long as it is still pending.
  if (status == napi_pending_exception) return pending_exception();
  return status_error(status, std::string(step));
}

namespace {

napi_value take_pending_exception(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) != napi_ok || !pending) return nullptr;
  napi_value exception = nullptr;
  // Cleared as well as read, since napi_throw refuses to run while an exception is pending and
  // throw_error_value passes this value to it.
  if (napi_get_and_clear_last_exception(env, &exception) != napi_ok) return nullptr;
  return exception;
}

napi_value new_error(napi_env env, const ErrorValue& error) {
  const std::string_view code = status_name(error.status);
  napi_value code_value = nullptr;
  napi_value message_value = nullptr;
  napi_value result = nullptr;
  if (napi_create_string_utf8(env, code.data(), code.size(), &code_value) != napi_ok ||
      napi_create_string_utf8(env, error.message.data(), error.message.size(), &message_value) !=
          napi_ok ||
      napi_create_error(env, code_value, message_value, &result) != napi_ok) {
    return nullptr;
  }
  return result;
}

}  // namespace

napi_value error_to_js(napi_env env, ErrorValue error) {
  // Checked before the cause, so an exception raised in the meantime wins over everything stored
  // in the ErrorValue.
  if (napi_value pending = take_pending_exception(env)) return pending;
  if (error.cause) {
    if (napi_value cause = error.cause->take()) {
      bool is_error = false;
      // A cause that is not an Error object, such as a thrown string, is passed over, and the new
      // Error below carries error.message instead.
      if (napi_is_error(env, cause, &is_error) == napi_ok && is_error) return cause;
    }
  }
  // A pending-exception status whose exception has gone (cleared elsewhere) still reports
  // something rather than failing silently.
  return new_error(env, error);
}

void throw_error_value(napi_env env, ErrorValue error) {
  if (napi_value value = error_to_js(env, std::move(error))) napi_throw(env, value);
}

}  // namespace qel::bindings

void reject_out_of_memory(napi_env env, napi_deferred deferred) noexcept {
  napi_value code = nullptr;
  napi_value message = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, "GenericFailure", NAPI_AUTO_LENGTH, &code) == napi_ok &&
      napi_create_string_utf8(env, "Out of memory", NAPI_AUTO_LENGTH, &message) == napi_ok &&
      napi_create_error(env, code, message, &error) == napi_ok) {
    napi_reject_deferred(env, deferred, error);
  }
}
