#pragma once

// ErrorValue: how every failure of the module travels until it reaches JavaScript, where it is
// thrown (synchronous calls) or rejects a promise. It carries a Node-API status (which becomes
// the error's `code`), the message, and sometimes the JavaScript value that caused it.

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qel::bindings {

// A JavaScript value kept alive by a Node-API reference, such as an exception a callback threw
// that native code carries back. Must be destroyed on its environment's JavaScript thread.
class JsValueReference {
 public:
  JsValueReference(napi_env env, napi_ref reference) noexcept : env_(env), reference_(reference) {}
  JsValueReference(JsValueReference&& other) noexcept;
  JsValueReference& operator=(JsValueReference&& other) noexcept;
  JsValueReference(const JsValueReference&) = delete;
  JsValueReference& operator=(const JsValueReference&) = delete;
  ~JsValueReference();

  // Reads the value and deletes the reference; null if the value is gone.
  napi_value take() noexcept;
  // Reads the value; null if the value is gone.
  napi_value get() const noexcept;

 private:
  napi_env env_;
  napi_ref reference_;
};

struct ErrorValue {
  // A Node-API status; outside the known range only as unknown_status.
  std::int32_t status = napi_generic_failure;
  std::string message;
  std::optional<JsValueReference> cause;
};

// An error of the module's own code: status GenericFailure, the text and its cause chain.
ErrorValue own_error(std::string_view text, std::span<const std::string> causes = {});

// A failure with a given status, such as an argument refused with InvalidArg. A status outside
// the known range is recorded as unknown_status.
ErrorValue status_error(std::int32_t status, std::string message);

// The exception that is already pending in the environment is the error; nothing new is made.
ErrorValue pending_exception();

// The failure of the Node-API call that returned `status`, naming the step that failed. When the
// call left a JavaScript exception pending, that exception is the error instead.
ErrorValue call_failure(napi_status status, std::string_view step);

// Ok when the call succeeded, else call_failure.
inline std::expected<void, ErrorValue> check(napi_status status, std::string_view step) {
  if (status == napi_ok) return {};
  return std::unexpected(call_failure(status, step));
}

// The JavaScript value of an error: the exception already pending (taken and cleared), else the
// referenced cause when it is an error object, else a new Error with `code` and `message`.
// Null only when the engine can create nothing at all (it is terminating).
napi_value error_to_js(napi_env env, ErrorValue error);

// Rejects `deferred` with a GenericFailure "Out of memory" error made of fixed texts: the way to
// settle a promise still when converting its outcome ran out of memory.
void reject_out_of_memory(napi_env env, napi_deferred deferred) noexcept;

// Throws the error into JavaScript; the calling callback then returns null. An exception that is
// already pending wins over the module's own error.
void throw_error_value(napi_env env, ErrorValue error);

}  // namespace qel::bindings
