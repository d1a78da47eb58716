#pragma once

// Promises settled by work on the runtime. The JavaScript thread creates the promise, then
// posts a task to the runtime; the task runs the body and hands the outcome to its
// environment's SettleHub (settle_hub.h), where it becomes the promise's value or rejection.
// Whatever happens to the task, the promise is settled once: a body that ends without an
// outcome (it threw, or the runtime dropped it) rejects with "Hook timed out".

#include <node_api.h>

#include <expected>
#include <functional>
#include <optional>

#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/binding/settle_hub.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

// What a body produces: the value to resolve with (as JSON), or the error to reject with. The
// error carries no JavaScript reference: it is made off the JavaScript thread.
using TaskOutcome = std::expected<types::JsonValue, ErrorValue>;

// The step that settles a promise with the outcome: the value converted to JavaScript, or the
// error. Called where the outcome was made: the value's text is written there.
SettleStep json_settle_step(TaskOutcome outcome);

// Runs on a runtime thread. No outcome means the body ended abnormally.
using PromiseBody = std::move_only_function<std::optional<TaskOutcome>()>;

// Returns the promise. Fails (and nothing is spawned) only when Node-API refuses the promise or
// the environment's hub, or the environment has no runtime.
std::expected<napi_value, ErrorValue> spawn_promise_task(napi_env env, PromiseBody body);

}  // namespace qel::bindings
