#include "bindings/nodejs/src/binding/wrapped_object.h"

namespace qel::bindings {

ErrorValue unwrap_error(std::string_view class_name) {
  std::string message = "Failed to get an exclusive reference of `";
  message.append(class_name);
  message += "` from the JavaScript value";
  return status_error(napi_invalid_arg, std::move(message));
}

}  // namespace qel::bindings
