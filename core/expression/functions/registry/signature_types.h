#pragma once

// The types that built-in signatures are written with. Each call builds a new value, so no two
// definitions share a type.

#include <array>
#include <string_view>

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

// The unit words a duration parameter accepts, case-sensitive ("m" minute, "M" month).
inline constexpr std::array<std::string_view, 32> duration_unit_words{
    "seconds", "second", "secs",     "sec",     "s",   "minutes", "minute", "min",
    "mins",    "m",      "hours",    "hour",    "hr",  "hrs",     "h",      "days",
    "day",     "d",      "weeks",    "week",    "w",   "months",  "month",  "mo",
    "M",       "quarters", "quarter", "qtr",    "q",   "years",   "year",   "y",
};

// The enumeration named "DurationUnit" of those words.
types::VariableType duration_unit();

}  // namespace qel::expression::signature_types
