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

 private:
  napi_env env_;
  std::shared_ptr<Runtime> runtime_;
  std::vector<std::pair<std::string, napi_ref>> constructors_;  // a handful: scanned
};

// The calling environment's instance; null before the module init made it.
ModuleInstance* module_instance(napi_env env) noexcept;

}  // namespace qel::bindings
