#pragma once

// Which modules the function code of one evaluation may import, and where each comes from:
// the bundled libraries (bytecode images read at their first import), the native modules (made
// by a function of the program at their first import) and the modules of function nodes
// (declared under "node:" and the node id before they are imported).
//
// One registry belongs to one runtime and its thread; the runtime, the resolver and the loader
// installed into the engine share it.

#include <quickjs.h>

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/js/bundled_modules.h"
#include "core/js/js_error.h"
#include "core/js/js_runtime.h"
#include "core/types/support/siphash.h"

namespace qel::js {

// Makes a native module in the context under the given name (see JsContext::new_native_module).
using NativeModuleLoader =
    std::function<std::expected<JSModuleDef*, JsError>(JSContext* context, std::string name)>;

struct NativeModule {
  std::string name;
  NativeModuleLoader create;
};

// SipHash-1-3 under keys drawn for each container, so that names cannot be chosen to collide.
struct SeededNameHash {
  using is_transparent = void;
  types::HashSeed seed = types::next_map_seed();
  std::size_t operator()(std::string_view name) const noexcept {
    return static_cast<std::size_t>(types::siphash13(seed, name));
  }
};

class ModuleRegistry {
 public:
  // The module names every evaluation starts with.
  static constexpr std::string_view native_names[] = {"qel", "http"};

  // `native_modules` are the module-creation functions, looked up by name at the first import.
  explicit ModuleRegistry(std::vector<NativeModule> native_modules);

  // The name a node's source is declared and imported under in this run: "node:" and the node id,
  // or, when that name was recorded already, that name, "." and the hexadecimal SipHash-1-3 (keys
  // zero) of the source's bytes followed by 0xFF.
  std::string register_node_module_name(std::string_view node_id, std::string_view source) const;
  // Records a node module name once its declaration succeeded.
  void record_module_name(std::string_view name);
  bool holds_module_name(std::string_view name) const;

  // For an import of `requested` from the module `base` ("" outside modules): a bundle, reached
  // also by a relative name, or a recorded name exactly as recorded; else the resolving error.
  std::expected<std::string, JsError> resolve_function_module(std::string_view base,
                                                              std::string_view requested) const;
  // For a resolved name the context holds no module of yet: the bundle's image read, else the
  // native module made (each at most once); else the loading error.
  std::expected<JSModuleDef*, JsError> load_function_module(JSContext* context,
                                                            std::string_view name);

 private:
  std::expected<JSModuleDef*, JsError> read_bundle(JSContext* context, std::string_view name) const;

  std::span<const BytecodeModule> bundle_;
  std::unordered_map<std::string, NativeModuleLoader, SeededNameHash, std::equal_to<>>
      native_loaders_;
  std::unordered_set<std::string, SeededNameHash, std::equal_to<>> module_names_;
};

using ModuleRegistryPtr = std::shared_ptr<ModuleRegistry>;

// The module record a read or compile gave, filed in the context; a thrown read or a value that
// is no module is the loading error for the name (the exception is dropped).
std::expected<JSModuleDef*, JsError> module_record(JSContext* context, JSValue read,
                                                   std::string_view name);
// Reads an image built into the program; only such images are ever read as bytecode.
std::expected<JSModuleDef*, JsError> read_bytecode_module(JSContext* context,
                                                          const BytecodeModule& module);

ModuleRegistry build_function_module_registry(std::vector<NativeModule> native_modules = {});
ModuleRegistryPtr new_module_registry(std::vector<NativeModule> native_modules = {});

// Makes the registry the runtime's module resolver and loader; each keeps a reference to it.
void install_module_registry(JsRuntime& runtime, const ModuleRegistryPtr& registry);

}  // namespace qel::js
