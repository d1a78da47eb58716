#include "bindings/nodejs/src/binding/promise_task.h"

#include <utility>

#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/json_to_js.h"
#include "bindings/nodejs/src/binding/result_text.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "core/types/support/expected.h"

namespace qel::bindings {

SettleStep json_settle_step(TaskOutcome outcome) {
  // The text is written where the outcome was made, which also frees the value there.
  auto text = [&]() -> std::expected<std::string, ErrorValue> {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    auto written = write_result_text(*outcome);
    if (!written) return std::unexpected(own_error(written.error()));
    return std::move(*written);
  }();
  return [text = std::move(text)](napi_env env) mutable -> std::expected<napi_value, ErrorValue> {
    if (!text) return std::unexpected(std::move(text.error()));
    return parse_result_text(env, *text);
  };
}

std::expected<napi_value, ErrorValue> spawn_promise_task(napi_env env, PromiseBody body) {
  QEL_ASSIGN_OR_RETURN(PendingPromise pending, make_pending_promise(env));
  Runtime* runtime = module_instance(env)->runtime();
  // Whatever way the task ends, its Settler settles the promise: dropped by a runtime that
  // stops, it reports "Hook timed out" as it goes.
  runtime->submit([body = std::move(body), settler = std::move(pending.settler)]() mutable {
    std::optional<TaskOutcome> outcome;
    try {
      outcome = body();
    } catch (...) {
      outcome.reset();
    }
    if (outcome) {
      settler.settle(json_settle_step(std::move(*outcome)));
    } else {
      settler.settle(json_settle_step(std::unexpected(fixed_error(hook_timed_out_text))));
    }
  });
  return pending.promise;
}

}  // namespace qel::bindings
