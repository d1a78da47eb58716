/*
 * Gives JavaScript the QelEngine class. The constructor reads the options, wraps the callbacks in
 * thread-safe handles, builds the engine around them and ties the resulting EngineNative to the
 * new object. The other methods defined here unwrap that EngineNative, and evaluate and
 * getDecision turn their arguments into native values on the JavaScript thread, then hand the work
 * to the launch functions, which give back a promise. Dispose works on the same shared state: it
 * aborts the handles and stops the evaluations whose tokens came from this engine.
 */
#include "bindings/nodejs/src/engine/engine_class.h"

#include <utility>

#include "bindings/nodejs/src/binding/callback_arguments.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/context_walk.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/js_to_json.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/native_construction.h"
#include "bindings/nodejs/src/custom_node/custom_node_bridge.h"
#include "bindings/nodejs/src/decision/decision_class.h"
#include "bindings/nodejs/src/engine/engine_native.h"
#include "bindings/nodejs/src/engine/evaluation_jobs.h"
#include "bindings/nodejs/src/loader/decision_loader.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using Callback = std::expected<napi_value, ErrorValue>;

// The values are plain Node-API handles, good only while the constructor's callback runs. What
// must outlive it is kept by a CallbackHandle or a reference.
struct EngineCallbacks {
  std::optional<napi_value> loader;
  std::optional<napi_value> custom_handler;
};

// A callback field: absent when undefined; anything else must be a function, refused with
// InvalidArg (the status with which Node-API would refuse it as a thread-safe function's
// callback) and the field's place.
std::expected<std::optional<napi_value>, ErrorValue> read_callback_field(napi_env env,
                                                                        napi_value options,
                                                                        const char* name) {
  // Names the field in both failures below, a failed read and a wrong type: for "loader" it is
  // "QelEngineOptions.loader".
  const std::string place = std::string("QelEngineOptions.") + name;
  auto field = read_optional_property(env, options, name);
  if (!field) return std::unexpected(with_field_suffix(std::move(field.error()), place));
  if (!*field) return std::nullopt;
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, **field, &type), "Failed to read the engine options"));
  if (type != napi_function) {
    return std::unexpected(with_field_suffix(
        status_error(napi_invalid_arg, "Expected a function, received " +
                                           std::string(value_kind_name(env, **field))),
        place));
  }
  return *field;
}

// QelEngineOptions: undefined and null give no callbacks.
std::expected<EngineCallbacks, ErrorValue> read_engine_options(napi_env env, napi_value options) {
  napi_valuetype type = napi_undefined;
  QEL_TRY(check(napi_typeof(env, options, &type), "Failed to read the engine options"));
  if (type == napi_undefined || type == napi_null) return EngineCallbacks{};
  EngineCallbacks callbacks;
  // Both fields are read before a handle is made, so a bad customHandler is refused with no
  // thread-safe function to release. When both are bad, the loader's error is the one reported.
  QEL_ASSIGN_OR_RETURN(callbacks.loader, read_callback_field(env, options, "loader"));
  QEL_ASSIGN_OR_RETURN(callbacks.custom_handler, read_callback_field(env, options, "customHandler"));
  return callbacks;
}

// An absent callback is a success holding a null pointer, not an error. The loader and custom-node
// bridges are built around that null.
std::expected<std::shared_ptr<CallbackHandle>, ErrorValue> optional_handle(
    napi_env env, const std::optional<napi_value>& function,
    napi_threadsafe_function_call_js call_step) {
  if (!function) return nullptr;
  return CallbackHandle::create(env, *function, call_step);
}

// The native part is built completely before the object gets it, so a failure on the way frees
// what was made and leaves the object unwrapped.
napi_value construct(napi_env env, napi_callback_info info) {
  if (native_construction_active()) return nullptr;
  return guard_callback(env, [&]() -> Callback {
    QEL_TRY(require_new_target(env, info, EngineNative::class_name));
    QEL_ASSIGN_OR_RETURN(CallbackArguments<1> arguments, callback_arguments<1>(env, info));
    QEL_ASSIGN_OR_RETURN(EngineCallbacks callbacks, read_engine_options(env, arguments.values[0]));
    const ModuleInstance* instance = module_instance(env);
    if (instance == nullptr) return std::unexpected(own_error("The module is not initialised"));
    // The module's stop token feeds the engine's own stop, so the end of the environment reaches
    // its evaluations too.
    auto native = std::make_unique<EngineNative>(instance->evaluation_stop());
    // A failure after the loader's handle was made drops it again, which releases its function.
    QEL_ASSIGN_OR_RETURN(native->loader_handle,
                         optional_handle(env, callbacks.loader, DecisionLoader::call_loader));
    QEL_ASSIGN_OR_RETURN(native->custom_handler_handle,
                         optional_handle(env, callbacks.custom_handler, CustomNode::call_handler));
    // A count of 0 makes the reference weak. The thread-safe function holds the loader strongly
    // while its handle is live, so this reference does not prolong the function's life after
    // dispose.
    if (callbacks.loader) {
      napi_ref weak = nullptr;
      QEL_TRY(check(napi_create_reference(env, *callbacks.loader, 0, &weak),
                    "Failed to keep the loader"));
      native->loader_function.emplace(env, weak);
    }
    // Made even without a loader, because launch_engine_evaluation refuses a null one. The engine
    // and evaluate share this one object, and it takes the handle as it stands, so the handle must
    // be set first.
    native->loader = std::make_shared<DecisionLoader>(native->loader_handle);
    native->engine = std::make_shared<const engine::DecisionEngine>(engine::new_decision_engine(
        native->loader,
        std::make_shared<CustomNode>(native->custom_handler_handle)));
    // Counts the two fixed sizes only, not what they point to. It has to come before the move
    // below empties `native`.
    native->external_memory.report(env, sizeof(EngineNative) + sizeof(engine::DecisionEngine));
    QEL_TRY(wrap_native(env, arguments.self, std::move(native)));
    return arguments.self;
  });
}

// If the call fails, the result stays null, which Node-API also takes as undefined when a callback
// returns it.
napi_value undefined_value(napi_env env) {
  napi_value nothing = nullptr;
  napi_get_undefined(env, &nothing);
  return nothing;
}

// The calls already queued are dropped unrun: their loads fail with "channel closed", later
// ones with an empty source. Evaluations by key under way are asked to stop. Decisions and
// evaluations that need neither callback keep working.
napi_value dispose(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<0> arguments, callback_arguments<0>(env, info));
    QEL_ASSIGN_OR_RETURN(EngineNative * native, unwrap_native<EngineNative>(env, arguments.self));
    // The aborted handles stay in place, so a second dispose finds them again and abort returns
    // early.
    for (const auto& handle : {native->loader_handle, native->custom_handler_handle}) {
      if (handle) handle->abort();
    }
    // Renewed as well as stopped: a later evaluate takes its token from here, and one already
    // stopped would end its job as cancelled.
    native->evaluations.stop_and_renew();
    return undefined_value(env);
  });
}

// One body for evaluate and safeEvaluate. Form only shapes how the launched job settles; a bad
// key, context or options value fails through guard_callback in both.
template <ResultForm Form>
napi_value evaluate(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<3> arguments, callback_arguments<3>(env, info));
    QEL_ASSIGN_OR_RETURN(EngineNative * native, unwrap_native<EngineNative>(env, arguments.self));
    QEL_ASSIGN_OR_RETURN(std::string key, read_string_argument(env, arguments.values[0]));
    QEL_ASSIGN_OR_RETURN(ContextText context, write_context_text(env, arguments.values[1]));
    QEL_ASSIGN_OR_RETURN(std::optional<QelEvaluateOptions> options,
                         read_evaluate_options(env, arguments.values[2]));
    // The function is passed beside the loader because the load starts at once on this thread,
    // without queuing through the handle.
    const LoaderHere loader{native->loader, native->loader_function
                                                ? native->loader_function->get()
                                                : nullptr};
    return launch_engine_evaluation(env, native->engine, loader, std::move(key),
                                    std::move(context), options, Form,
                                    native->evaluations.token());
  });
}

// Loads and builds the decision without evaluating it. No stop token is passed, so dispose affects
// it only through the aborted loader handle. A failed load of "k" rejects in the plain form and
// resolves to {success: false, error} in the safe one.
template <ResultForm Form>
napi_value get_decision(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<1> arguments, callback_arguments<1>(env, info));
    QEL_ASSIGN_OR_RETURN(EngineNative * native, unwrap_native<EngineNative>(env, arguments.self));
    QEL_ASSIGN_OR_RETURN(std::string key, read_string_argument(env, arguments.values[0]));
    return launch_get_decision(env, native->engine, std::move(key), Form);
  });
}

}  // namespace

// Recorded with an empty member list; record_engine_members records the same class name again with
// the members.
void record_engine_type(ModuleRecords& records) {
  records.record_class(EngineNative::class_name, {});
}

void record_engine_members(ModuleRecords& records) {
  records.record_class(EngineNative::class_name,
                       {constructor_property(construct),
                        method_property("createDecision", create_decision_method),
                        method_property("dispose", dispose),
                        method_property("evaluate", evaluate<ResultForm::Plain>),
                        method_property("getDecision", get_decision<ResultForm::Plain>),
                        method_property("safeEvaluate", evaluate<ResultForm::Safe>),
                        method_property("safeGetDecision", get_decision<ResultForm::Safe>)});
}

}  // namespace qel::bindings
