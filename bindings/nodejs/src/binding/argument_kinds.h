#pragma once

// Arguments that may be one of several kinds are tried kind by kind; when none fits, one message
// names every kind that was accepted.

#include <initializer_list>
#include <string_view>

#include "bindings/nodejs/src/binding/error_value.h"

namespace qel::bindings {

// The type name by which messages refer to a Node.js Buffer.
inline constexpr std::string_view buffer_type_name = "Buffer";

// InvalidArg with "Value is non of these types `Buffer`, `Object`, ": each name between
// backquotes and followed by a comma and a blank, the last one too. The wording is the one
// callers already match on.
ErrorValue either_kind_error(std::initializer_list<std::string_view> type_names);

}  // namespace qel::bindings
