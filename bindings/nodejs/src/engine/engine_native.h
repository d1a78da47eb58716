#pragma once

// What a QelEngine instance holds: the engine (shared with the decisions it makes and with
// running evaluations) and the handles of the caller's callbacks, which the engine's bridges
// share.

#include <node_api.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>

#include "bindings/nodejs/src/binding/linked_stop.h"
#include "bindings/nodejs/src/binding/wrapped_object.h"
#include "bindings/nodejs/src/engine/callback_handle.h"
#include "bindings/nodejs/src/loader/decision_loader.h"
#include "core/engine/engine/decision_engine.h"

namespace qel::bindings {

struct EngineNative {
  static constexpr std::string_view class_name = "QelEngine";
  static constexpr napi_type_tag type_tag = {0x71656c2d656e6769, 0x6e652d6e61746976};

  explicit EngineNative(std::stop_token environment_stop)
      : evaluations(std::move(environment_stop)) {}

  std::shared_ptr<const engine::DecisionEngine> engine;
  std::shared_ptr<CallbackHandle> loader_handle;          // null without a loader
  // The engine's loader, and the function its handle calls, held weakly (the handle holds it),
  // for loads on the JavaScript thread.
  std::shared_ptr<DecisionLoader> loader;
  std::optional<JsValueReference> loader_function;
  std::shared_ptr<CallbackHandle> custom_handler_handle;  // null without a customHandler
  // Stopped by dispose and when the environment goes: evaluations by key then running, or still
  // waiting for a worker, are dropped.
  LinkedStop evaluations;
  ExternalMemory external_memory;
};

}  // namespace qel::bindings
