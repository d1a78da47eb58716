#pragma once

// QelEngineHandlerRequest: what the caller's customHandler receives for one custom node: the
// node's input and description, and lookups into its configuration (getFieldRaw gives the
// stored value, getField renders a string value as a template against the input). It holds only
// JSON values and owned texts: it is made on the evaluation's thread and used on the JavaScript
// thread, and nothing done to it reaches the evaluation.

#include <node_api.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"
#include "bindings/nodejs/src/binding/module_records.h"
#include "core/types/decision/shared.h"
#include "core/types/json/json_value.h"

namespace qel::bindings {

struct HandlerRequestNative {
  static constexpr std::string_view class_name = "QelEngineHandlerRequest";
  static constexpr napi_type_tag type_tag = {0x71656c2d68616e64, 0x6c65722d72657175};

  std::string id;
  std::string name;
  std::string kind;
  types::SharedJson config;  // shared with the decision document until replaced
  types::JsonValue input;
};

// A new instance around the native object, on the JavaScript thread.
std::expected<napi_value, ErrorValue> new_handler_request_object(
    napi_env env, std::unique_ptr<HandlerRequestNative> native);

// Entry 14: the type with the accessors input and node; entry 15: the private constructor,
// getField and getFieldRaw.
void record_handler_request_type(ModuleRecords& records);
void record_handler_request_members(ModuleRecords& records);

}  // namespace qel::bindings
