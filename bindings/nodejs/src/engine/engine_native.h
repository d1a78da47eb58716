#pragma once

// What a QelEngine instance holds: the engine (shared with the decisions it makes and with
// running evaluations) and the handles of the caller's callbacks, which the engine's bridges
// share.

#include <node_api.h>

#include <memory>
#include <string_view>

#include "bindings/nodejs/src/binding/wrapped_object.h"
#include "bindings/nodejs/src/engine/callback_handle.h"
#include "core/engine/engine/decision_engine.h"

namespace qel::bindings {

struct EngineNative {
  static constexpr std::string_view class_name = "QelEngine";
  static constexpr napi_type_tag type_tag = {0x71656c2d656e6769, 0x6e652d6e61746976};

  std::shared_ptr<const engine::DecisionEngine> engine;
  std::shared_ptr<CallbackHandle> loader_handle;          // null without a loader
  std::shared_ptr<CallbackHandle> custom_handler_handle;  // null without a customHandler
  ExternalMemory external_memory;
};

}  // namespace qel::bindings
