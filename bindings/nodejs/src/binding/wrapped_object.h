#pragma once

// Native objects attached to JavaScript instances of the module's classes. Each class has a type
// tag; unwrapping checks it, so a foreign object passed as `this` or as an argument is refused
// instead of being read as the wrong native type.

#include <node_api.h>

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// Each wrapped native type names its class and tag:
//   struct Native { static constexpr std::string_view class_name = "QelDecision";
//                   static constexpr napi_type_tag type_tag = {...}; };
template <class T>
concept WrappedNative = requires {
  { T::class_name } -> std::convertible_to<std::string_view>;
  { T::type_tag } -> std::convertible_to<napi_type_tag>;
};

// "Failed to get an exclusive reference of `QelDecision` from the JavaScript value", with code
// InvalidArg (what napi_unwrap answers for an object it never wrapped).
ErrorValue unwrap_error(std::string_view class_name);

// Native memory a wrapped object holds, reported to V8 so that its collector weighs the
// JavaScript object by what it keeps alive: without it, a loop that makes and drops objects
// holding megabytes each grows without bound while the JavaScript heap looks small. A member of
// the native object; report() sets the figure (and may change it later), and the figure is given
// back when the native object is destroyed, which is in the wrapper's finalizer.
class ExternalMemory {
 public:
  ExternalMemory() noexcept = default;
  ExternalMemory(const ExternalMemory&) = delete;
  ExternalMemory& operator=(const ExternalMemory&) = delete;
  ~ExternalMemory() { report(env_, 0); }

  // On the JavaScript thread of `env`.
  void report(napi_env env, std::size_t bytes) noexcept;

  std::size_t reported() const noexcept { return reported_; }

 private:
  napi_env env_ = nullptr;
  std::size_t reported_ = 0;
};

template <WrappedNative T>
std::expected<void, ErrorValue> wrap_native(napi_env env, napi_value object,
                                            std::unique_ptr<T> native) {
  if (auto checked =
          check(napi_type_tag_object(env, object, &T::type_tag), "Failed to tag a class instance");
      !checked) {
    return checked;
  }
  auto finalize = [](napi_env, void* data, void*) { delete static_cast<T*>(data); };
  if (auto checked = check(napi_wrap(env, object, native.get(), finalize, nullptr, nullptr),
                           "Failed to wrap a class instance");
      !checked) {
    return checked;
  }
  native.release();  // owned by the JavaScript object from here on
  return {};
}

template <WrappedNative T>
std::expected<T*, ErrorValue> unwrap_native(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  bool tagged = false;
  void* native = nullptr;
  if (napi_typeof(env, value, &type) != napi_ok || type != napi_object ||
      napi_check_object_type_tag(env, value, &T::type_tag, &tagged) != napi_ok || !tagged ||
      napi_unwrap(env, value, &native) != napi_ok || native == nullptr) {
    return std::unexpected(unwrap_error(T::class_name));
  }
  return static_cast<T*>(native);
}

}  // namespace qel::bindings
