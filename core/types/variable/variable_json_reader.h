#pragma once

// Reading Variables straight from JSON text, without a JSON value in between.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/json/json_reader.h"
#include "core/types/variable/json_conversion.h"
#include "core/types/variable/variable_builder.h"
#include "core/types/variable/variable.h"

namespace qel::types {

// One value; the reader is left just after it. Numbers follow the number text rule, so a value
// read here equals what variable_from_json makes of the same document.
std::expected<Variable, JsonReadError> variable_from_json_text(JsonReader& reader);
std::expected<Variable, JsonReadError> variable_from_json_bytes(JsonReader& reader);

// A whole document: one value and then only whitespace ("trailing characters" otherwise).
std::expected<Variable, JsonReadError> variable_from_json_document(std::string_view text);
std::expected<Variable, JsonReadError> variable_from_json_document(
    std::span<const std::byte> bytes);

Variable variable_from_string(std::string text);

// The trace object {"log": [...]} of a script's log list.
std::expected<Variable, JsonConversionError> script_log_to_variable(
    const std::vector<JsonValue>& log);

}  // namespace qel::types
