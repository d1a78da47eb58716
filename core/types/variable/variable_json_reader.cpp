#include "core/types/variable/variable_json_reader.h"

#include <utility>

#include "core/types/support/expected.h"
#include "core/types/variable/variable_builder.h"

namespace qel::types {

std::expected<Variable, std::string_view> variable_from_parsed_number(const ParsedNumber& number) {
  switch (number.kind) {
    case ParsedNumber::Kind::Unsigned:
      return Variable(Decimal::from_uint64(number.unsigned_value));
    case ParsedNumber::Kind::Signed:
      return Variable(Decimal::from_int64(number.signed_value));
    case ParsedNumber::Kind::Text:
      break;
  }
  if (std::optional<Decimal> decimal = Decimal::from_number_text(number.text)) {
    return Variable(*decimal);
  }
  return std::unexpected(json_conversion_error_text(JsonConversionError::InvalidNumber));
}

std::expected<Variable, JsonReadError> variable_from_json_text(JsonReader& reader) {
  VariableBuilder builder;
  return reader.read_value(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_bytes(JsonReader& reader) {
  VariableBuilder builder;
  return reader.read_value(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_document(std::string_view text) {
  JsonReader reader(text);
  VariableBuilder builder;
  return reader.read_document(builder);
}

std::expected<Variable, JsonReadError> variable_from_json_document(
    std::span<const std::byte> bytes) {
  JsonReader reader(bytes);
  VariableBuilder builder;
  return reader.read_document(builder);
}

Variable variable_from_string(std::string text) { return variable_from_str(text); }

std::expected<Variable, JsonConversionError> script_log_to_variable(
    const std::vector<JsonValue>& log) {
  VariableArray entries;
  entries.reserve(log.size());
  for (const JsonValue& entry : log) {
    QEL_ASSIGN_OR_RETURN(Variable converted, variable_from_json_ref(entry));
    entries.push_back(std::move(converted));
  }
  VariableMap trace(1);
  trace.insert(shared_text("log"), variable_from_array(std::move(entries)));
  return variable_from_map(std::move(trace));
}

}  // namespace qel::types
