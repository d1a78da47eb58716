#pragma once

// Schemas that apply themselves to the same value without end: {"allOf": [{"$ref": "#"}]}, or
// two definitions that refer to each other. valijson would recurse on them until the stack
// overflows (its recursion there makes nothing we could check the stack in), so they are
// refused when compiling. Only local references ("#" and "#/pointer") are followed; valijson
// resolves nothing else.

#include <optional>
#include <string>

#include "core/types/json/json_value.h"

namespace qel::engine::schema {

// The JSON Pointer (in the schema) of a schema on such a loop, or nothing.
std::optional<std::string> find_reference_loop(const types::JsonValue& root);

}  // namespace qel::engine::schema
