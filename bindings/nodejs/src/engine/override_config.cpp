#include "bindings/nodejs/src/engine/override_config.h"

#include <utility>

#include "bindings/nodejs/src/binding/callback_arguments.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "core/engine/config/engine_config.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

// A field's value converted by `read`, or nothing when absent; failures carry the field's place.
template <class T, class Read>
std::expected<std::optional<T>, ErrorValue> read_config_field(napi_env env, napi_value config,
                                                              const char* name,
                                                              std::string_view place, Read read) {
  auto field = read_optional_property(env, config, name);
  if (!field) return std::unexpected(with_field_suffix(std::move(field.error()), place));
  if (!*field) return std::nullopt;
  auto converted = read(**field);
  if (!converted) return std::unexpected(with_field_suffix(std::move(converted.error()), place));
  return *converted;
}

napi_value override_config(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> std::expected<napi_value, ErrorValue> {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<1> arguments, callback_arguments<1>(env, info));
    const napi_value config = arguments.values[0];
    auto read_bool_field = [env](napi_value value) { return read_bool(env, value); };
    auto read_millis = [env](napi_value value) { return read_exact_uint32(env, value, "u32"); };
    // Everything is read before anything is written: a failing call changes nothing.
    engine::EngineConfigOverride changes;
    QEL_ASSIGN_OR_RETURN(changes.nodes_in_context,
                         read_config_field<bool>(env, config, "nodesInContext",
                                           "QelConfig.nodesInContext", read_bool_field));
    QEL_ASSIGN_OR_RETURN(changes.function_timeout_millis,
                         read_config_field<std::uint32_t>(env, config, "functionTimeoutMillis",
                                           "QelConfig.functionTimeoutMillis", read_millis));
    QEL_ASSIGN_OR_RETURN(changes.http_auth, read_config_field<bool>(env, config, "httpAuth",
                                                              "QelConfig.httpAuth", read_bool_field));
    engine::override_engine_config(changes);
    napi_value nothing = nullptr;
    QEL_TRY(check(napi_get_undefined(env, &nothing), "Failed to return undefined"));
    return nothing;
  });
}

}  // namespace

void record_override_config(ModuleRecords& records) {
  records.record_function("overrideConfig", [](napi_env env) {
    return create_function(env, "overrideConfig", override_config, "override_config");
  });
}

}  // namespace qel::bindings
