#include "core/types/variable/trace_mode.h"

#include "core/types/json/json_writer.h"
#include "core/types/rcvalue/rcvalue_writer.h"
#include "core/types/rcvalue/reference_preserving.h"
#include "core/types/variable/compact_text.h"
#include "core/types/variable/json_conversion.h"

namespace qel::types {
namespace {

struct JsonTextStyle {
  static void number(const Decimal& number, std::string& out) { number.append_json_number(out); }
  static void text(std::string_view text, std::string& out) { append_json_string(out, text); }
  static void dynamic(const DynamicVariable& dynamic, std::string& out) {
    std::string display;
    dynamic.display(display);
    append_json_string(out, display);
  }
};

}  // namespace

JsonValue variable_to_json_value(const Variable& value) {
  return variable_to_json(value, DynamicJson::DisplayText);
}

void write_variable_json(const Variable& value, std::string& out) {
  compact_text::append<JsonTextStyle>(value, out);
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
