#pragma once

// Conversions between JSON values (exact number text, sorted keys) and Variables.

#include <cstdint>
#include <expected>
#include <string_view>

#include "core/types/json/json_graph.h"
#include "core/types/json/json_value.h"
#include "core/types/variable/variable.h"

namespace qel::types {

enum class JsonConversionError : std::uint8_t { InvalidNumber };

std::string_view json_conversion_error_text(JsonConversionError error);  // "invalid number"

// The JSON value is consumed: its storage is reused where it can be.
std::expected<Variable, JsonConversionError> variable_from_json(JsonValue&& value);
std::expected<Variable, JsonConversionError> variable_from_json_ref(const JsonValue& value);

// Each container of the graph becomes one Variable container, which every place that names it
// shares: the result holds what the graph holds, however often its containers repeat.
std::expected<Variable, JsonConversionError> variable_from_json_graph(const JsonGraph& graph);

// Takes over uniquely held lists and maps; shared ones are copied and left untouched.
JsonValue variable_into_json(Variable value);
JsonValue variable_to_json(const Variable& value);

// How a dynamic value enters JSON: its own JSON form, or a string holding its display text (the
// trace writers' choice; dates and intervals give the same text either way).
enum class DynamicJson : std::uint8_t { JsonForm, DisplayText };
JsonValue variable_to_json(const Variable& value, DynamicJson dynamic);

// A number as a JSON number text: trailing fraction zeros stripped, never "-0", no exponent.
JsonValue json_number_of(const Decimal& number);

}  // namespace qel::types
