#pragma once

// What the module keeps per Node.js environment (the main thread, each worker_thread): its share
// of the runtime and the references to its class constructors.

#include <node_api.h>

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/inline_runs.h"
#include "bindings/nodejs/src/binding/promise_follower.h"
#include "bindings/nodejs/src/binding/runtime.h"

namespace qel::bindings {

class SettleHub;

// Built-ins that conversions call, taken when the module loads, so that a script that later
// replaces Map, Array.isArray or Map.prototype cannot change how values are read.
struct JsBuiltins {
  napi_ref map_constructor = nullptr;
  // list_root(container, ownKeys): -1 for an array (a proxy of one too), else with ownKeys the
  // container's own enumerable string keys (Object.keys), without it -2 (the caller lists the
  // keys its own way). One call where Array.isArray and Node-API's listing of the keys would take
  // two, and Object.keys takes V8's fast path for plain objects.
  napi_ref list_root = nullptr;
  // meet_container(map, root, container, ownKeys): -3 when the container is the root; else the
  // number under which the map holds it; else it records it under the next number (its count so
  // far) and gives what list_root gives. One call per container where Map.prototype.get, set,
  // Array.isArray and the listing of its keys would take four.
  napi_ref meet_container = nullptr;
  // read_values(object, keys, start): the values of keys[start], keys[start + 1], ... read in
  // that order up to the end or up to and including the first that is not null, a boolean, a
  // number, a string or undefined, as the elements of a fresh object without a prototype, with
  // their count as its "length". Converting a scalar runs no script, so reading the values
  // before converting them runs the getters and traps in the order that reading each one just
  // before its conversion would; one call reads what would take a lookup per key.
  napi_ref read_values = nullptr;
  // walk_context(value, is_external): the context walker of builtins_script.h (context_text.h).
  napi_ref walk_context = nullptr;
  // is_external(value): whether Node-API sees an external, which JavaScript cannot tell from an
  // empty object.
  napi_ref is_external = nullptr;
  // JSON.parse as it was when the module loaded.
  napi_ref json_parse = nullptr;
};

class ModuleInstance {
 public:
  ModuleInstance(napi_env env, std::shared_ptr<Runtime> runtime) noexcept
      : env_(env), runtime_(std::move(runtime)) {}
  ModuleInstance(const ModuleInstance&) = delete;
  ModuleInstance& operator=(const ModuleInstance&) = delete;
  ~ModuleInstance();

  // Null once the environment is being torn down.
  Runtime* runtime() const noexcept { return runtime_.get(); }
  // Called when the environment goes; the last environment's release shuts the runtime down.
  void release_runtime() noexcept { runtime_.reset(); }

  // Stopped when the environment goes: its evaluations, which nobody waits for any more, end at
  // their next node or interrupt check, and those not started yet do not start.
  std::stop_token evaluation_stop() const noexcept { return evaluation_stop_.get_token(); }
  void stop_evaluations() noexcept { evaluation_stop_.request_stop(); }

  // The environment's promise hub (settle_hub.h), owned by its thread-safe function, which
  // lives until the environment is torn down.
  SettleHub* settle_hub() const noexcept { return settle_hub_; }
  void keep_settle_hub(SettleHub* hub) noexcept { settle_hub_ = hub; }

  // Keeps the reference for the life of the environment.
  void keep_constructor(std::string_view class_name, napi_ref constructor);
  napi_ref constructor(std::string_view class_name) const noexcept;

  // Whether work may run on this thread now (inline_runs.h).
  InlineRuns& inline_runs() noexcept { return inline_runs_; }
  // Follows the thenables callbacks return (promise_follower.h).
  PromiseFollower& promise_follower() noexcept { return promise_follower_; }

  // Keeps the references for the life of the environment.
  void keep_builtins(JsBuiltins builtins) noexcept { builtins_ = builtins; }
  const JsBuiltins& builtins() const noexcept { return builtins_; }

 private:
  napi_env env_;
  std::shared_ptr<Runtime> runtime_;
  std::vector<std::pair<std::string, napi_ref>> constructors_;  // a handful: scanned
  JsBuiltins builtins_;
  InlineRuns inline_runs_;
  PromiseFollower promise_follower_;
  SettleHub* settle_hub_ = nullptr;
  std::stop_source evaluation_stop_;
};

// The calling environment's instance; null before the module init made it.
ModuleInstance* module_instance(napi_env env) noexcept;

}  // namespace qel::bindings
