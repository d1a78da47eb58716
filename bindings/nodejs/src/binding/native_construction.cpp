#include "bindings/nodejs/src/binding/native_construction.h"

#include <string>

#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/fixed_errors.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

// Per thread, because each JavaScript thread (main or worker) constructs on its own.
thread_local bool constructing_natively = false;

class NativeConstructionScope {
 public:
  NativeConstructionScope() noexcept { constructing_natively = true; }
  NativeConstructionScope(const NativeConstructionScope&) = delete;
  NativeConstructionScope& operator=(const NativeConstructionScope&) = delete;
  ~NativeConstructionScope() { constructing_natively = false; }
};

}  // namespace

bool native_construction_active() noexcept { return constructing_natively; }

std::expected<napi_value, ErrorValue> new_native_instance(napi_env env,
                                                          std::string_view class_name) {
  const ModuleInstance* instance = module_instance(env);
  napi_ref reference = instance != nullptr ? instance->constructor(class_name) : nullptr;
  if (reference == nullptr) {
    std::string message = "Class `";
    message.append(class_name);
    message += "` is not defined in this environment";
    return std::unexpected(own_error(message));
  }
  napi_value constructor = nullptr;
  QEL_TRY(check(napi_get_reference_value(env, reference, &constructor),
                "Failed to get the class constructor"));
  napi_value object = nullptr;
  napi_status status = napi_ok;
  {
    const NativeConstructionScope scope;
    status = napi_new_instance(env, constructor, 0, nullptr, &object);
  }
  QEL_TRY(check(status, "Failed to construct a class instance"));
  return object;
}

napi_value private_constructor(napi_env env, napi_callback_info /*info*/) {
  if (native_construction_active()) return nullptr;
  return guard_callback(env, []() -> std::expected<napi_value, ErrorValue> {
    return std::unexpected(fixed_error(private_constructor_text));
  });
}

}  // namespace qel::bindings
