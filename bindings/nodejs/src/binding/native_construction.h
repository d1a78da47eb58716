#pragma once

// Instances of the module's own classes made from native code, and the private constructors
// that refuse JavaScript callers. The module creates such an instance by calling the class's
// registered constructor with the per-thread native-construction flag set, so that a private
// constructor lets that one call through; the native object is attached afterwards.

#include <node_api.h>

#include <expected>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// True only while this thread runs new_native_instance.
bool native_construction_active() noexcept;

// A new instance of the class recorded as `class_name` in the calling environment, made with no
// arguments; the caller wraps its native object into it.
std::expected<napi_value, ErrorValue> new_native_instance(napi_env env,
                                                          std::string_view class_name);

// Constructor callback of a class without a public constructor: returns at once during native
// construction, and otherwise throws "Private constructor" whatever the arguments.
napi_value private_constructor(napi_env env, napi_callback_info info);

}  // namespace qel::bindings
