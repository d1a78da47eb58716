#pragma once

// Writing values as JSON values and compact JSON text, and the trace-mode dispatcher that picks
// the form of a decision's trace.

#include <cstdint>
#include <string>

#include "core/types/json/json_value.h"
#include "core/types/variable/variable.h"

namespace qel::types {

enum class TraceMode : std::uint8_t {
  None = 0,
  Default = 1,
  String = 2,
  Reference = 3,
  ReferenceString = 4,
};

// Dynamic values are written by their display text here (dates and intervals give the same text
// as their JSON form). Our writer builds in memory and cannot fail.
JsonValue variable_to_json_value(const Variable& value);
void write_variable_json(const Variable& value, std::string& out);

// Never fails: a failure of the reference form falls back to null or the empty string.
JsonValue serialize_by_trace_mode(TraceMode mode, const Variable& value);

}  // namespace qel::types
