#include "bindings/nodejs/src/binding/argument_kinds.h"

#include <string>
#include <utility>

namespace qel::bindings {

ErrorValue either_kind_error(std::initializer_list<std::string_view> type_names) {
  std::string message = "Value is non of these types ";
  for (std::string_view name : type_names) {
    message += '`';
    message.append(name);
    message += "`, ";
  }
  return status_error(napi_invalid_arg, std::move(message));
}

}  // namespace qel::bindings
