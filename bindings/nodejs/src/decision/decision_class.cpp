#include "bindings/nodejs/src/decision/decision_class.h"

#include <cstddef>
#include <utility>

#include "bindings/nodejs/src/binding/argument_kinds.h"
#include "bindings/nodejs/src/binding/callback_arguments.h"
#include "bindings/nodejs/src/binding/callback_guard.h"
#include "bindings/nodejs/src/binding/context_walk.h"
#include "bindings/nodejs/src/binding/module_instance.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_to_json.h"
#include "bindings/nodejs/src/binding/native_construction.h"
#include "bindings/nodejs/src/content/decision_content_class.h"
#include "bindings/nodejs/src/engine/engine_native.h"
#include "bindings/nodejs/src/engine/evaluation_jobs.h"
#include "core/types/decision/content_size.h"
#include "core/types/support/expected.h"

namespace qel::bindings {
namespace {

using Callback = std::expected<napi_value, ErrorValue>;

struct ReadDocument {
  std::shared_ptr<const types::DecisionContent> content;
  DecisionMemory memory;
};

// A QelDecisionContent (shared, not parsed), a Buffer or any other object, tried in that order.
std::expected<ReadDocument, ErrorValue> read_content_argument(napi_env env, napi_value content) {
  if (check_decision_content_instance(env, content)) {
    if (auto native = unwrap_decision_content(env, content)) {
      return ReadDocument{(*native)->content, DecisionMemory::SharedDocument};
    }
  }
  clear_pending_exception(env);
  QEL_ASSIGN_OR_RETURN(
      std::shared_ptr<const types::DecisionContent> document,
      read_document_argument(env, content, {"QelDecisionContent", buffer_type_name, "Object"}));
  return ReadDocument{std::move(document), DecisionMemory::OwnDocument};
}

template <ResultForm Form>
napi_value evaluate(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<2> arguments, callback_arguments<2>(env, info));
    QEL_ASSIGN_OR_RETURN(DecisionNative * native,
                         unwrap_native<DecisionNative>(env, arguments.self));
    QEL_ASSIGN_OR_RETURN(ContextText context, write_context_text(env, arguments.values[0]));
    QEL_ASSIGN_OR_RETURN(std::optional<QelEvaluateOptions> options,
                         read_evaluate_options(env, arguments.values[1]));
    const ModuleInstance* instance = module_instance(env);
    if (instance == nullptr) return std::unexpected(own_error("The module is not initialised"));
    return launch_decision_evaluation(env, native->decision, std::move(context), options, Form,
                                      instance->evaluation_stop());
  });
}

napi_value validate(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<0> arguments, callback_arguments<0>(env, info));
    QEL_ASSIGN_OR_RETURN(DecisionNative * native,
                         unwrap_native<DecisionNative>(env, arguments.self));
    if (auto valid = engine::validate_decision(*native->decision); !valid) {
      return std::unexpected(own_error(valid.error().to_json_text()));
    }
    napi_value nothing = nullptr;
    QEL_TRY(check(napi_get_undefined(env, &nothing), "Failed to return undefined"));
    return nothing;
  });
}

}  // namespace

std::expected<napi_value, ErrorValue> new_decision_object(
    napi_env env, std::shared_ptr<const engine::Decision> decision, DecisionMemory memory) {
  QEL_ASSIGN_OR_RETURN(napi_value object, new_native_instance(env, DecisionNative::class_name));
  auto native = std::make_unique<DecisionNative>();
  const std::size_t document_bytes =
      memory == DecisionMemory::OwnDocument ? types::approximate_native_bytes(*decision->content())
                                            : 0;
  native->decision = std::move(decision);
  native->external_memory.report(env, sizeof(engine::Decision) + document_bytes);
  QEL_TRY(wrap_native(env, object, std::move(native)));
  return object;
}

napi_value create_decision_method(napi_env env, napi_callback_info info) {
  return guard_callback(env, [&]() -> Callback {
    QEL_ASSIGN_OR_RETURN(CallbackArguments<1> arguments, callback_arguments<1>(env, info));
    QEL_ASSIGN_OR_RETURN(EngineNative * native, unwrap_native<EngineNative>(env, arguments.self));
    QEL_ASSIGN_OR_RETURN(ReadDocument document, read_content_argument(env, arguments.values[0]));
    auto decision = std::make_shared<const engine::Decision>(
        engine::create_decision(*native->engine, std::move(document.content)));
    return new_decision_object(env, std::move(decision), document.memory);
  });
}

void record_decision_type(ModuleRecords& records) {
  records.record_class(DecisionNative::class_name, {});
}

void record_decision_members(ModuleRecords& records) {
  records.record_class(DecisionNative::class_name,
                       {constructor_property(private_constructor),
                        method_property("evaluate", evaluate<ResultForm::Plain>),
                        method_property("safeEvaluate", evaluate<ResultForm::Safe>),
                        method_property("validate", validate)});
}

}  // namespace qel::bindings
