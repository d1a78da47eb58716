#pragma once

// The types that built-in signatures are written with. Each call builds a new value, so no two
// definitions share a type.

#include "core/types/variable_type/variable_type.h"

namespace qel::expression::signature_types {

types::VariableType any();
types::VariableType null();
types::VariableType boolean();
types::VariableType string();
types::VariableType number();
types::VariableType date();
types::VariableType array_of(types::VariableType element);
types::VariableType object();  // an object type with no known fields

// The enumeration named "DurationUnit" of the unit words a duration parameter accepts
// (duration_unit_words of vm/date/duration.h), case-sensitive ("m" minute, "M" month).
types::VariableType duration_unit();

}  // namespace qel::expression::signature_types
