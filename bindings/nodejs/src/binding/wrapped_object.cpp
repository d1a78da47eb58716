#include "bindings/nodejs/src/binding/wrapped_object.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qel::bindings {

ErrorValue unwrap_error(std::string_view class_name) {
  std::string message = "Failed to get an exclusive reference of `";
  message.append(class_name);
  message += "` from the JavaScript value";
  return status_error(napi_invalid_arg, std::move(message));
}

void ExternalMemory::report(napi_env env, std::size_t bytes) noexcept {
  if (env == nullptr || bytes == reported_) return;
  constexpr auto most = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() / 2);
  bytes = std::min(bytes, most);
  const std::int64_t change =
      static_cast<std::int64_t>(bytes) - static_cast<std::int64_t>(reported_);
  std::int64_t total = 0;
  // Only fails for a null env; V8 keeps no figure per object, so nothing else can go wrong.
  if (napi_adjust_external_memory(env, change, &total) != napi_ok) return;
  env_ = env;
  reported_ = bytes;
}

}  // namespace qel::bindings
