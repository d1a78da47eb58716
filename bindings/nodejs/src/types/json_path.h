#pragma once

// The dot-separated path lookup into JSON values that QelEngineHandlerRequest's getField and
// getFieldRaw offer over a custom node's configuration: "a.b.1" walks members and elements; in
// an array "<" is the first element, ">" the last, "+2" the index 2; a backslash makes the next
// character part of the segment ("x\.y" is the one key "x.y"), so a path ending in a backslash
// names nothing. A null member or element counts as absent.

#include <string_view>

#include "core/types/json/json_value.h"

namespace qel::bindings {

// The value at the path, or null when the path finds nothing or does not fit the value.
const types::JsonValue* find_json_path(const types::JsonValue& root, std::string_view path);

}  // namespace qel::bindings
