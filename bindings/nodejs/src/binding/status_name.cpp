#include "bindings/nodejs/src/binding/status_name.h"

#include <array>

namespace qel::bindings {
namespace {

constexpr std::array<std::string_view, known_status_count> status_names = {
    "Ok",
    "InvalidArg",
    "ObjectExpected",
    "StringExpected",
    "NameExpected",
    "FunctionExpected",
    "NumberExpected",
    "BooleanExpected",
    "ArrayExpected",
    "GenericFailure",
    "PendingException",
    "Cancelled",
    "EscapeCalledTwice",
    "HandleScopeMismatch",
    "CallbackScopeMismatch",
    "QueueFull",
    "Closing",
    "BigintExpected",
    "DateExpected",
    "ArrayBufferExpected",
    "DetachableArraybufferExpected",
    "WouldDeadlock",
    "NoExternalBuffersAllowed",
};

}  // namespace

std::string_view status_name(std::int32_t status) noexcept {
  if (status < 0 || status >= known_status_count) return "Unknown";
  return status_names[static_cast<std::size_t>(status)];
}

std::int32_t recorded_status(std::int32_t status) noexcept {
  return status >= 0 && status < known_status_count ? status : unknown_status;
}

}  // namespace qel::bindings
