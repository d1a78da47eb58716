#include "core/js/module_registry.h"

#include <charconv>
#include <utility>

#include "core/js/js_value.h"
#include "core/js/module_path.h"

namespace qel::js {

ModuleRegistry::ModuleRegistry(std::vector<NativeModule> native_modules)
    : bundle_(bundled_modules()) {
  for (const std::string_view name : native_names) module_names_.emplace(name);
  for (const BytecodeModule& module : bundle_) module_names_.emplace(module.name);
  for (NativeModule& module : native_modules) {
    native_loaders_.emplace(std::move(module.name), std::move(module.create));
  }
}

std::string ModuleRegistry::register_node_module_name(std::string_view node_id,
                                                      std::string_view source) const {
  std::string name = "node:";
  name += node_id;
  if (!module_names_.contains(name)) return name;
  std::string hashed(source);
  hashed += '\xff';
  char digits[16];
  const std::uint64_t hash = types::siphash13(types::HashSeed{}, hashed);
  const auto written = std::to_chars(digits, digits + sizeof digits, hash, 16);
  name += '.';
  name.append(digits, written.ptr);
  return name;
}

void ModuleRegistry::record_module_name(std::string_view name) { module_names_.emplace(name); }

bool ModuleRegistry::holds_module_name(std::string_view name) const {
  return module_names_.contains(name);
}

std::expected<std::string, JsError> ModuleRegistry::resolve_function_module(
    std::string_view base, std::string_view requested) const {
  const std::string candidate = requested.starts_with('.') && !base.empty()
                                    ? join_module_path(base, requested)
                                    : std::string(requested);
  for (const BytecodeModule& module : bundle_) {
    if (module.name == candidate) return candidate;
  }
  // Native and node modules only by the exact name: relative names are not joined for them.
  if (module_names_.contains(requested)) return std::string(requested);
  return std::unexpected(JsError::resolving(requested, base));
}

std::expected<JSModuleDef*, JsError> module_record(JSContext* context, JSValue read,
                                                   std::string_view name) {
  if (JS_IsException(read)) {
    JS_FreeValue(context, JS_GetException(context));
    return std::unexpected(JsError::loading(name));
  }
  // A module record belongs to the context that filed it and is never freed by a handle.
  if (JS_VALUE_GET_TAG(read) != JS_TAG_MODULE) {
    JS_FreeValue(context, read);
    return std::unexpected(JsError::loading(name));
  }
  return static_cast<JSModuleDef*>(JS_VALUE_GET_PTR(read));
}

std::expected<JSModuleDef*, JsError> read_bytecode_module(JSContext* context,
                                                          const BytecodeModule& module) {
  return module_record(context,
                       JS_ReadObject(context, module.image.data(), module.image.size(),
                                     JS_READ_OBJ_BYTECODE),
                       module.name);
}

std::expected<JSModuleDef*, JsError> ModuleRegistry::read_bundle(JSContext* context,
                                                                 std::string_view name) const {
  for (const BytecodeModule& module : bundle_) {
    if (module.name == name) return read_bytecode_module(context, module);
  }
  return std::unexpected(JsError::loading(name));
}

std::expected<JSModuleDef*, JsError> ModuleRegistry::load_function_module(JSContext* context,
                                                                          std::string_view name) {
  if (std::expected<JSModuleDef*, JsError> bundled = read_bundle(context, name)) return bundled;
  // The engine keeps a loaded module by its name, so a native module is made at most once.
  if (auto found = native_loaders_.find(name); found != native_loaders_.end()) {
    NativeModuleLoader create = std::move(found->second);
    native_loaders_.erase(found);
    return create(context, std::string(name));
  }
  return std::unexpected(JsError::loading(name));
}

ModuleRegistry build_function_module_registry(std::vector<NativeModule> native_modules) {
  return ModuleRegistry(std::move(native_modules));
}

ModuleRegistryPtr new_module_registry(std::vector<NativeModule> native_modules) {
  return std::make_shared<ModuleRegistry>(std::move(native_modules));
}

void install_module_registry(JsRuntime& runtime, const ModuleRegistryPtr& registry) {
  runtime.set_module_loader(
      [registry](std::string_view base, std::string_view name) {
        return registry->resolve_function_module(base, name);
      },
      [registry](JSContext* context, std::string_view name) {
        return registry->load_function_module(context, name);
      });
}

}  // namespace qel::js
