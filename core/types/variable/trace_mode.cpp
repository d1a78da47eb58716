#include "core/types/variable/trace_mode.h"

#include "core/types/json/json_writer.h"
#include "core/types/rcvalue/rcvalue_writer.h"
#include "core/types/rcvalue/reference_preserving.h"
#include "core/types/variable/compact_text.h"
#include "core/types/variable/json_conversion.h"

namespace qel::types {

JsonValue variable_to_json_value(const Variable& value) {
  return variable_to_json(value, DynamicJson::DisplayText);
}

void write_variable_json(const Variable& value, std::string& out) {
  compact_text::append<compact_text::JsonTextStyle>(value, out);
}

JsonValue serialize_by_trace_mode(TraceMode mode, const Variable& value) {
  constexpr std::size_t initial_text_room = 128;
  switch (mode) {
    case TraceMode::None:
      return JsonValue();
    case TraceMode::Default:
      return variable_to_json_value(value);
    case TraceMode::String: {
      std::string text;
      text.reserve(initial_text_room);
      write_variable_json(value, text);
      return JsonValue(std::move(text));
    }
    case TraceMode::Reference: {
      std::expected<RcValue, JsonConversionError> form = reference_preserving_serialize(value);
      return form ? rc_value_to_json_value(*form) : JsonValue();
    }
    case TraceMode::ReferenceString: {
      std::expected<RcValue, JsonConversionError> form = reference_preserving_serialize(value);
      if (!form) {
        return JsonValue(JsonString());
      }
      std::string text;
      text.reserve(initial_text_room);
      write_rc_value_json(*form, text);
      return JsonValue(std::move(text));
    }
  }
  return JsonValue();
}

}  // namespace qel::types
