/*
 * Builds the errors with which the value conversions refuse input, each through status_error with
 * napi_invalid_arg and no cause. The limits named in the messages are read from types::limits, so
 * a text follows its constant when that changes.
 */
#include "bindings/nodejs/src/binding/conversion_refusals.h"

#include <string>

#include "core/types/limits.h"

namespace qel::bindings {

ErrorValue refused_value(std::string_view what) {
  std::string message = "Cannot convert ";
  message.append(what);
  message += " into a JSON value";
  return status_error(napi_invalid_arg, std::move(message));
}

ErrorValue refused_cycle() {
  return status_error(napi_invalid_arg, "Value contains itself (a cyclic object or array)");
}

ErrorValue refused_depth() {
  return status_error(napi_invalid_arg, "Value nests deeper than " +
                                            std::to_string(types::limits::max_value_depth) +
                                            " levels");
}

ErrorValue refused_size(std::string_view how) {
  std::string message =
      "Value holds more than " + std::to_string(types::limits::max_converted_values) + " values";
  // Joined on with no separator, so `how` must bring its own leading space or punctuation.
  message.append(how);
  return status_error(napi_invalid_arg, std::move(message));
}

ErrorValue refused_lone_surrogate(std::size_t index) {
  return status_error(napi_invalid_arg,
                      "String holds a lone UTF-16 surrogate at index " + std::to_string(index));
}

}  // namespace qel::bindings
