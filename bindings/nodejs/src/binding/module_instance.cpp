#include "bindings/nodejs/src/binding/module_instance.h"

#include <algorithm>

namespace qel::bindings {

ModuleInstance::~ModuleInstance() {
  for (auto& [name, reference] : constructors_) napi_delete_reference(env_, reference);
  for (napi_ref reference :
       {builtins_.map_constructor, builtins_.list_root, builtins_.meet_container,
        builtins_.read_values, builtins_.walk_context, builtins_.is_external,
        builtins_.json_parse}) {
    if (reference != nullptr) napi_delete_reference(env_, reference);
  }
  inline_runs_.release(env_);
  promise_follower_.release(env_);
}

void ModuleInstance::keep_constructor(std::string_view class_name, napi_ref constructor) {
  constructors_.emplace_back(std::string(class_name), constructor);
}

napi_ref ModuleInstance::constructor(std::string_view class_name) const noexcept {
  auto found = std::ranges::find(constructors_, class_name,
                                 [](const auto& entry) -> std::string_view { return entry.first; });
  return found == constructors_.end() ? nullptr : found->second;
}

ModuleInstance* module_instance(napi_env env) noexcept {
  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
  return static_cast<ModuleInstance*>(data);
}

}  // namespace qel::bindings
