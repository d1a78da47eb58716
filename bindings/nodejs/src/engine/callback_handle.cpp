#include "bindings/nodejs/src/engine/callback_handle.h"

#include <mutex>
#include <string_view>

namespace qel::bindings {

std::expected<std::shared_ptr<CallbackHandle>, ErrorValue> CallbackHandle::create(
    napi_env env, napi_value function, napi_threadsafe_function_call_js call_step) {
  napi_value resource_name = nullptr;
  constexpr std::string_view name = "qel:callback";
  if (const napi_status status =
          napi_create_string_utf8(env, name.data(), name.size(), &resource_name);
      status != napi_ok) {
    return std::unexpected(status_error(status, ""));
  }
  std::shared_ptr<CallbackHandle> handle(new CallbackHandle());
  // The finalizer learns about the handle through a weak reference: the handle may be gone by
  // the time Node.js finalizes its function.
  auto weak = std::make_unique<std::weak_ptr<CallbackHandle>>(handle);
  napi_threadsafe_function raw = nullptr;
  if (const napi_status status =
          napi_create_threadsafe_function(env, function, nullptr, resource_name, 0, 1, weak.get(),
                                          mark_aborted, nullptr, call_step, &raw);
      status != napi_ok) {
    // The engine only rethrows an exception that the refusal left pending.
    return std::unexpected(status_error(status, ""));
  }
  weak.release();  // the finalizer frees it
  handle->raw_.store(raw, std::memory_order_release);
  napi_unref_threadsafe_function(env, raw);
  return handle;
}

CallbackHandle::~CallbackHandle() {
  const std::shared_lock lock(mutex_);
  // No function when Node-API refused to make one (the callback was not a function).
  napi_threadsafe_function raw = raw_.load(std::memory_order_acquire);
  if (!aborted_ && raw != nullptr) napi_release_threadsafe_function(raw, napi_tsfn_release);
}

bool CallbackHandle::queue_raw(void* payload) {
  const std::shared_lock lock(mutex_);
  if (aborted_) return false;
  return napi_call_threadsafe_function(raw_.load(std::memory_order_acquire), payload,
                                       napi_tsfn_nonblocking) == napi_ok;
}

bool CallbackHandle::aborted() const {
  const std::shared_lock lock(mutex_);
  return aborted_;
}

void CallbackHandle::abort() {
  const std::unique_lock lock(mutex_);
  if (aborted_) return;
  // A refused release leaves the handle live; the engine stays usable either way.
  if (napi_release_threadsafe_function(raw_.load(std::memory_order_acquire), napi_tsfn_abort) ==
      napi_ok) {
    aborted_ = true;
  }
}

void CallbackHandle::mark_aborted(napi_env /*env*/, void* finalize_data, void* /*hint*/) {
  std::unique_ptr<std::weak_ptr<CallbackHandle>> weak(
      static_cast<std::weak_ptr<CallbackHandle>*>(finalize_data));
  if (std::shared_ptr<CallbackHandle> handle = weak->lock()) {
    const std::unique_lock lock(handle->mutex_);
    handle->aborted_ = true;
  }
}

}  // namespace qel::bindings
