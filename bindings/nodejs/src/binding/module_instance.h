#pragma once

// What the module keeps per Node.js environment (the main thread, each worker_thread): its share
// of the runtime and the references to its class constructors.

#include <node_api.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings/nodejs/src/binding/runtime.h"

namespace qel::bindings {

// Built-ins that conversions call, taken when the module loads, so that a script that later
// replaces Map, Array.isArray or Map.prototype cannot change how values are read.
struct JsBuiltins {
  napi_ref map_constructor = nullptr;
  napi_ref array_is_array = nullptr;
  // meet_container(map, root, container): -3 when the container is the root; else the number
  // under which the map holds it; else it records it under the next number (its count so far)
  // and gives -1 for an array (a proxy of one too), -2 for any other object. One call per
  // container where Map.prototype.get, set and Array.isArray would take three.
  napi_ref meet_container = nullptr;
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

  // Keeps the reference for the life of the environment.
  void keep_constructor(std::string_view class_name, napi_ref constructor);
  napi_ref constructor(std::string_view class_name) const noexcept;

  // Keeps the references for the life of the environment.
  void keep_builtins(JsBuiltins builtins) noexcept { builtins_ = builtins; }
  const JsBuiltins& builtins() const noexcept { return builtins_; }

 private:
  napi_env env_;
  std::shared_ptr<Runtime> runtime_;
  std::vector<std::pair<std::string, napi_ref>> constructors_;  // a handful: scanned
  JsBuiltins builtins_;
};

// The calling environment's instance; null before the module init made it.
ModuleInstance* module_instance(napi_env env) noexcept;

}  // namespace qel::bindings
