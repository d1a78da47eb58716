#pragma once

// Names of Node-API statuses as JavaScript sees them in the `code` of the module's errors.

#include <cstdint>
#include <string_view>

namespace qel::bindings {

// Every status a Node-API call of version 8 can give is below this; anything else is recorded
// as unknown_status.
inline constexpr std::int32_t known_status_count = 23;

// Stands for a status outside the known range, so that one odd return value cannot be mistaken
// for a real status.
inline constexpr std::int32_t unknown_status = 1024;

// "Ok", "InvalidArg", ..., "NoExternalBuffersAllowed"; "Unknown" for any other value.
std::string_view status_name(std::int32_t status) noexcept;

// The status as the module records it: itself when known, else unknown_status.
std::int32_t recorded_status(std::int32_t status) noexcept;

}  // namespace qel::bindings
