#pragma once

// Following the thenable a caller's callback returned (loader, customHandler), on the JavaScript
// thread: `then(fulfilled)` on it, then `catch(rejected)` on what `then` returned, as an ordinary
// promise chain does. Exactly one reaction runs, once; both are dropped after it. When the
// promise is collected without ever settling, both are dropped unrun, so that whoever waits for
// their answer sees the channel closed rather than waiting forever.
//
// The chain is made by a small script of the environment's (taken when the module loads), whose
// reactions are closures over a number that names the waiting reactions here; a
// FinalizationRegistry tells when those closures are collected unrun. So a follow costs one call
// into JavaScript and no native function or finalizer of its own.

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

struct PromiseReactions {
  std::move_only_function<void(napi_env, napi_value)> fulfilled;
  // With the reason's string form (as String(reason) gives it; empty when that fails).
  std::move_only_function<void(std::string)> rejected;
};

// Per environment, owned by its ModuleInstance; JavaScript thread only.
class PromiseFollower {
 public:
  PromiseFollower() noexcept = default;
  PromiseFollower(const PromiseFollower&) = delete;
  PromiseFollower& operator=(const PromiseFollower&) = delete;

  // At module load, before any script of the user's.
  std::expected<void, ErrorValue> capture(napi_env env);
  // When the environment goes: the waiting reactions are dropped.
  void release(napi_env env) noexcept;

  std::expected<void, ErrorValue> follow(napi_env env, napi_value thenable,
                                         PromiseReactions reactions);
  // The reactions waiting under the number, taken out; nothing once taken.
  std::optional<PromiseReactions> take(std::uint64_t id);

 private:
  napi_ref follow_ = nullptr;
  std::uint64_t next_id_ = 0;
  std::unordered_map<std::uint64_t, PromiseReactions> waiting_;
};

// The calling environment's follower. Fails when the value has no callable `then`, `then`
// throws, or its result has no callable `catch`; the reactions are dropped then, and an
// exception raised on the way stays pending.
std::expected<void, ErrorValue> follow_promise(napi_env env, napi_value thenable,
                                               PromiseReactions reactions);

}  // namespace qel::bindings
