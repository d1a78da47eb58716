#pragma once

// QelDecision: one decision document bound to the loader and custom-node handler of the engine
// that made it, evaluated any number of times. JavaScript cannot construct it; it comes from
// QelEngine.createDecision and from the promise of QelEngine.getDecision.

#include <node_api.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/binding/module_records.h"
#include "bindings/nodejs/src/binding/wrapped_object.h"
#include "core/engine/decision/decision.h"

namespace qel::bindings {

struct DecisionNative {
  static constexpr std::string_view class_name = "QelDecision";
  static constexpr napi_type_tag type_tag = {0x71656c2d64656369, 0x73696f6e2d6f626a};

  // Shared with the evaluations that run it: a running evaluation outlives a collected object.
  std::shared_ptr<const engine::Decision> decision;
  ExternalMemory external_memory;
};

// Whether the decision's document is reported to V8 as held by the new object: yes when the
// decision read it itself, no when a QelDecisionContent (which reports it) shares it.
enum class DecisionMemory : std::uint8_t { OwnDocument, SharedDocument };

std::expected<napi_value, ErrorValue> new_decision_object(
    napi_env env, std::shared_ptr<const engine::Decision> decision, DecisionMemory memory);

// QelEngine.createDecision: from a QelDecisionContent, a Buffer or a plain object.
napi_value create_decision_method(napi_env env, napi_callback_info info);

// Entries 4 and 5: the type, then its private constructor, evaluate, safeEvaluate, validate.
void record_decision_type(ModuleRecords& records);
void record_decision_members(ModuleRecords& records);

}  // namespace qel::bindings
