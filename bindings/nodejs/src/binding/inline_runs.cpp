#include "bindings/nodejs/src/binding/inline_runs.h"

#include <utility>

#include "bindings/nodejs/src/binding/settle_hub.h"
#include "core/types/support/expected.h"

namespace qel::bindings {

std::expected<void, ErrorValue> InlineRuns::capture(napi_env env) {
  napi_value global = nullptr;
  napi_value queue = nullptr;
  napi_value reset = nullptr;
  QEL_TRY(check(napi_get_global(env, &global), "Failed to read a built-in"));
  QEL_TRY(check(napi_get_named_property(env, global, "queueMicrotask", &queue),
                "Failed to read a built-in"));
  QEL_TRY(check(napi_create_function(env, "microtasksRan", NAPI_AUTO_LENGTH, microtasks_ran, this,
                                     &reset),
                "Failed to create a built-in"));
  QEL_TRY(check(napi_create_reference(env, queue, 1, &queue_microtask_),
                "Failed to keep a built-in"));
  QEL_TRY(check(napi_create_reference(env, reset, 1, &reset_), "Failed to keep a built-in"));
  return {};
}

void InlineRuns::release(napi_env env) noexcept {
  for (napi_ref* reference : {&queue_microtask_, &reset_}) {
    if (*reference != nullptr) napi_delete_reference(env, std::exchange(*reference, nullptr));
  }
}

bool InlineRuns::available(const SettleHub* hub) const noexcept {
  return !ran_since_microtasks_ && reset_ != nullptr && (hub == nullptr || hub->waiting() == 0);
}

void InlineRuns::note_run(napi_env env) noexcept {
  if (ran_since_microtasks_) return;
  napi_value queue = nullptr;
  napi_value reset = nullptr;
  napi_value nothing = nullptr;
  napi_value returned = nullptr;
  // Unqueued, the mark is not set: the next call may run here as well, which costs a burst its
  // parallel runs and nothing else.
  if (napi_get_reference_value(env, queue_microtask_, &queue) != napi_ok ||
      napi_get_reference_value(env, reset_, &reset) != napi_ok ||
      napi_get_undefined(env, &nothing) != napi_ok ||
      napi_call_function(env, nothing, queue, 1, &reset, &returned) != napi_ok) {
    napi_value ignored = nullptr;
    napi_get_and_clear_last_exception(env, &ignored);
    return;
  }
  ran_since_microtasks_ = true;
}

napi_value InlineRuns::microtasks_ran(napi_env env, napi_callback_info info) {
  void* data = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, nullptr, &data) == napi_ok && data != nullptr) {
    static_cast<InlineRuns*>(data)->ran_since_microtasks_ = false;
  }
  return nullptr;
}

}  // namespace qel::bindings
