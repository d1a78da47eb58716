#pragma once

// References valijson would recurse on until the stack overflows, refused when compiling:
// schemas that apply themselves to the same value without end ({"allOf": [{"$ref": "#"}]}, two
// definitions that refer to each other), where valijson's recursion makes nothing we could check
// the stack in; and "$ref" texts longer than limits::schema_reference_limit, which valijson
// matches with std::regex and resolves one recursion per pointer token. References are resolved
// as valijson resolves them (see resolve_reference).

#include <optional>
#include <string>

#include "core/types/json/json_value.h"

namespace qel::engine::schema {

// The compile error for the first such fault, or nothing.
std::optional<std::string> find_reference_fault(const types::JsonValue& root);

}  // namespace qel::engine::schema
