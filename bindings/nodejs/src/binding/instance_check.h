#pragma once

// Whether a JavaScript value is an instance of one of the module's classes, by JavaScript's own
// instanceof against the constructor the module registered in the calling environment. Callers
// that accept several kinds of argument try this before unwrapping the native object.

#include <node_api.h>

#include <expected>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// Succeeds when the value is an instance. Otherwise, with InvalidArg: "Value is not instanceof
// class `X`", or "Failed to get constructor of class `X`" when the class was never registered
// here; a failing Node-API call gives its own status with "Failed to get constructor reference
// of class `X`" or "Failed to check instanceof class `X`".
std::expected<void, ErrorValue> check_instance_of(napi_env env, napi_value value,
                                                  std::string_view class_name);

}  // namespace qel::bindings
