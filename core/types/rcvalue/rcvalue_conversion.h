#pragma once

// Turning Variables and JSON values into RcValues. Texts of a Variable are shared, not copied.

#include <expected>

#include "core/types/json/json_value.h"
#include "core/types/rcvalue/rcvalue.h"
#include "core/types/variable/json_conversion.h"
#include "core/types/variable/variable.h"

namespace qel::types {

// Numbers keep their scale; a dynamic value enters through its JSON form, whose numbers may fail.
std::expected<RcValue, JsonConversionError> rc_value_from_variable(const Variable& value);
std::expected<RcValue, JsonConversionError> rc_value_from_json_ref(const JsonValue& value);

}  // namespace qel::types
