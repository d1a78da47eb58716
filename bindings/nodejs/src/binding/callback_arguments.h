#pragma once

// Reading the arguments (and `this`) a callback was called with. Arguments the caller left out
// read as undefined, as JavaScript has them.

#include <node_api.h>

#include <array>
#include <cstddef>
#include <expected>
#include <string_view>
#include <utility>

#include "bindings/nodejs/src/binding/error_value.h"
#include "core/types/support/expected.h"

namespace qel::bindings {

template <std::size_t N>
struct CallbackArguments {
  std::array<napi_value, N> values{};
  napi_value self = nullptr;
};

template <std::size_t N>
std::expected<CallbackArguments<N>, ErrorValue> callback_arguments(napi_env env,
                                                                   napi_callback_info info) {
  CallbackArguments<N> arguments;
  std::size_t count = N;
  QEL_TRY(
      check(napi_get_cb_info(env, info, &count, arguments.values.data(), &arguments.self, nullptr),
            "Failed to read the arguments"));
  return arguments;
}

// For constructors: refuses a call without `new` (napi_define_class makes functions that may be
// called plainly), whose `this` would be the caller's receiver or the global object, with
// InvalidArg and "Class constructor QelEngine cannot be invoked without 'new'".
std::expected<void, ErrorValue> require_new_target(napi_env env, napi_callback_info info,
                                                   std::string_view class_name);

}  // namespace qel::bindings
