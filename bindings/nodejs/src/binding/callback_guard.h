#pragma once

// The boundary every native callback passes through: its body returns a value or an ErrorValue,
// and nothing it throws (an allocation failure, a library's exception) may reach JavaScript.

#include <node_api.h>

#include <exception>
#include <expected>
#include <new>
#include <utility>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// Throws a fixed message without allocating, for failures such as running out of memory.
void throw_fixed_error(napi_env env, const char* message) noexcept;

template <class Body>
napi_value guard_callback(napi_env env, Body&& body) noexcept {
  try {
    std::expected<napi_value, ErrorValue> result = std::forward<Body>(body)();
    if (result) return *result;
    throw_error_value(env, std::move(result.error()));
  } catch (const std::bad_alloc&) {
    throw_fixed_error(env, "Out of memory");
  } catch (const std::exception& failure) {
    throw_fixed_error(env, failure.what());
  } catch (...) {
    throw_fixed_error(env, "Unexpected failure in native code");
  }
  return nullptr;
}

}  // namespace qel::bindings
