#pragma once

// Following the thenable a caller's callback returned (loader, customHandler), on the JavaScript
// thread: `then(fulfilled)` on it, then `catch(rejected)` on what `then` returned, as an ordinary
// promise chain does. Exactly one reaction runs, once; both are dropped after it. When the
// promise is collected without ever settling, both are dropped unrun, so that whoever waits for
// their answer sees the channel closed rather than waiting forever.

#include <node_api.h>

#include <expected>
#include <functional>
#include <string>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

struct PromiseReactions {
  std::move_only_function<void(napi_env, napi_value)> fulfilled;
  // With the reason's string form (as String(reason) gives it; empty when that fails).
  std::move_only_function<void(std::string)> rejected;
};

// Fails when the value has no callable `then`, `then` throws, or its result has no callable
// `catch`; the reactions are dropped then, and an exception raised on the way stays pending.
std::expected<void, ErrorValue> follow_promise(napi_env env, napi_value thenable,
                                               PromiseReactions reactions);

}  // namespace qel::bindings
