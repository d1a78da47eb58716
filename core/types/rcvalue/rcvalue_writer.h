#pragma once

// Writing RcValues (the reference-preserving form) as JSON values and compact JSON text.

#include <string>

#include "core/types/json/json_value.h"
#include "core/types/rcvalue/rcvalue.h"

namespace qel::types {

JsonValue rc_value_to_json_value(const RcValue& value);
// Members in the map's iteration order, no whitespace.
void write_rc_value_json(const RcValue& value, std::string& out);

}  // namespace qel::types
