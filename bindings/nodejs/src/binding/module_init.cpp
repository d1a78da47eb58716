#include "bindings/nodejs/src/binding/module_init.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bindings/nodejs/src/binding/builtins_script.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/runtime.h"
#include "core/types/limits.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using Step = std::expected<void, ErrorValue>;

void finalize_instance(napi_env /*env*/, void* data, void* /*hint*/) {
  delete static_cast<ModuleInstance*>(data);
}

// Runs when the environment is torn down, before Node-API finalizes the instance data.
void release_environment(void* data) {
  auto* instance = static_cast<ModuleInstance*>(data);
  instance->stop_evaluations();
  instance->release_runtime();
}

napi_value is_external(napi_env env, napi_callback_info info) {
  std::size_t count = 1;
  napi_value argument = nullptr;
  napi_valuetype type = napi_undefined;
  napi_value answer = nullptr;
  if (napi_get_cb_info(env, info, &count, &argument, nullptr, nullptr) != napi_ok || count < 1 ||
      napi_typeof(env, argument, &type) != napi_ok ||
      napi_get_boolean(env, type == napi_external, &answer) != napi_ok) {
    return nullptr;
  }
  return answer;
}

// The context walker for this module's limits.
std::expected<napi_value, ErrorValue> make_context_walker(napi_env env, napi_value factory) {
  std::array<napi_value, 2> limits{};
  napi_value nothing = nullptr;
  napi_value walker = nullptr;
  QEL_TRY(check(napi_create_uint32(env, types::limits::max_value_depth, &limits[0]),
                "Failed to make the context walker"));
  QEL_TRY(check(napi_create_double(env, static_cast<double>(types::limits::max_converted_values),
                                   &limits[1]),
                "Failed to make the context walker"));
  QEL_TRY(check(napi_get_undefined(env, &nothing), "Failed to make the context walker"));
  QEL_TRY(check(napi_call_function(env, nothing, factory, limits.size(), limits.data(), &walker),
                "Failed to make the context walker"));
  return walker;
}

// Fills in what it could take; the caller keeps it either way, so that nothing taken leaks.
Step capture_builtins(napi_env env, JsBuiltins& builtins) {
  QEL_ASSIGN_OR_RETURN(napi_value made,
                       run_own_script(env, builtins_script, "Failed to run the built-ins script"));
  // In the order the script gives them; the context walker comes as its factory.
  const std::array<napi_ref*, 6> kept = {&builtins.map_constructor, &builtins.list_root,
                                         &builtins.meet_container,  &builtins.read_values,
                                         &builtins.walk_context,    &builtins.json_parse};
  for (std::uint32_t index = 0; index < kept.size(); ++index) {
    napi_value value = nullptr;
    QEL_TRY(check(napi_get_element(env, made, index, &value), "Failed to read a built-in"));
    if (kept[index] == &builtins.walk_context) {
      QEL_ASSIGN_OR_RETURN(value, make_context_walker(env, value));
    }
    QEL_TRY(check(napi_create_reference(env, value, 1, kept[index]), "Failed to keep a built-in"));
  }
  napi_value external_check = nullptr;
  QEL_TRY(check(napi_create_function(env, "isExternal", NAPI_AUTO_LENGTH, is_external, nullptr,
                                     &external_check),
                "Failed to create a built-in"));
  QEL_TRY(check(napi_create_reference(env, external_check, 1, &builtins.is_external),
                "Failed to keep a built-in"));
  return {};
}

std::expected<ModuleInstance*, ErrorValue> install_instance(napi_env env) {
  auto instance = std::make_unique<ModuleInstance>(env, acquire_runtime());
  JsBuiltins builtins;
  Step captured = capture_builtins(env, builtins);
  instance->keep_builtins(builtins);
  QEL_TRY(std::move(captured));
  QEL_TRY(instance->inline_runs().capture(env));
  QEL_TRY(instance->promise_follower().capture(env));
  QEL_TRY(check(napi_set_instance_data(env, instance.get(), finalize_instance, nullptr),
                "Failed to set the module's instance data"));
  ModuleInstance* raw = instance.release();  // owned by the environment from here on
  QEL_TRY(check(napi_add_env_cleanup_hook(env, release_environment, raw),
                "Failed to register the environment clean-up hook"));
  return raw;
}

Step set_export(napi_env env, napi_value exports, const RecordName& name, napi_value value) {
  return check(napi_set_named_property(env, exports, name.c_str(), value),
               "Failed to set an export");
}

Step define_class(napi_env env, napi_value exports, ModuleInstance& instance,
                  const ClassRecord& record) {
  napi_callback constructor = nullptr;
  std::vector<napi_property_descriptor> descriptors;
  descriptors.reserve(record.properties.size());
  for (const PropertyRecord& property : record.properties) {
    if (property.is_constructor) {
      constructor = property.method;
      continue;
    }
    descriptors.push_back(napi_property_descriptor{
        property.name.c_str(), nullptr, property.method, property.getter, property.setter,
        property.value, static_cast<napi_property_attributes>(property.attributes), nullptr});
  }
  if (constructor == nullptr) {
    return std::unexpected(own_error("Class `" + record.registry_name + "` has no constructor"));
  }
  // The members go onto the prototype after the class is defined rather than through
  // napi_define_class, whose methods carry a receiver check of V8's own: a foreign `this` would
  // fail there with a bare "Illegal invocation" instead of the module's unwrap error and code.
  napi_value js_class = nullptr;
  napi_value prototype = nullptr;
  QEL_TRY(check(napi_define_class(env, record.js_name.c_str(), NAPI_AUTO_LENGTH, constructor,
                                  nullptr, 0, nullptr, &js_class),
                "Failed to define class " + record.registry_name));
  QEL_TRY(check(napi_get_named_property(env, js_class, "prototype", &prototype),
                "Failed to get the prototype of class " + record.registry_name));
  QEL_TRY(check(napi_define_properties(env, prototype, descriptors.size(), descriptors.data()),
                "Failed to define the members of class " + record.registry_name));
  napi_ref reference = nullptr;
  QEL_TRY(check(napi_create_reference(env, js_class, 1, &reference),
                "Failed to keep the class constructor"));
  instance.keep_constructor(record.registry_name, reference);
  return set_export(env, exports, record.js_name, js_class);
}

Step populate(napi_env env, napi_value exports, const ModuleRecords& records) {
  QEL_ASSIGN_OR_RETURN(auto instance, install_instance(env));
  for (const FunctionRecord& function : records.functions()) {
    QEL_ASSIGN_OR_RETURN(auto created, function.create(env));
    QEL_TRY(set_export(env, exports, function.name, created));
  }
  for (const ClassRecord& record : records.classes()) {
    QEL_TRY(define_class(env, exports, *instance, record));
  }
  return {};
}

}  // namespace

napi_value initialize_module(napi_env env, napi_value exports,
                             const ModuleRecords& records) noexcept {
  return guard_callback(env, [&]() -> std::expected<napi_value, ErrorValue> {
    QEL_TRY(populate(env, exports, records));
    return exports;
  });
}

}  // namespace qel::bindings
