#pragma once

// Promises settled by work on the runtime. The JavaScript thread creates the promise and a
// thread-safe function that settles it, then spawns a task on the runtime; the task runs the
// body as a task of its own, waits for it and sends the outcome back, where it becomes the
// promise's value or rejection.
//
// Whatever happens to the task, the promise is settled once: a body that ends without an
// outcome (it threw, or the runtime dropped it) rejects with "Hook timed out". An environment
// that is torn down while its tasks still run stops their outcomes at the door: they are
// dropped, and no task touches the environment's thread-safe functions after that.

#include <node_api.h>

#include <expected>
#include <functional>
#include <optional>

#include "bindings/nodejs/src/binding/error_value.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

// What a body produces: the value to resolve with (as JSON), or the error to reject with. The
// error carries no JavaScript reference: it is made off the JavaScript thread.
using TaskOutcome = std::expected<types::JsonValue, ErrorValue>;

// Runs on a runtime thread. No outcome means the body ended abnormally.
using PromiseBody = std::move_only_function<std::optional<TaskOutcome>()>;

// Returns the promise. Fails (and nothing is spawned) only when Node-API refuses the promise or
// its thread-safe function, or the environment has no runtime.
std::expected<napi_value, ErrorValue> spawn_promise_task(napi_env env, PromiseBody body);

}  // namespace qel::bindings
