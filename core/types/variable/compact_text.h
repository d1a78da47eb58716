#pragma once

// The one walk behind both compact texts of a value: the display text (numbers keep their scale,
// nothing escaped) and compact JSON text (numbers normalised, strings escaped). A style says how
// scalars and keys are written (keys as texts unless it has a `key` of its own); the walk writes
// the structure.

#include <string>

#include "core/types/json/json_writer.h"
#include "core/types/support/stack_growth.h"
#include "core/types/variable/variable.h"

namespace qel::types::compact_text {

template <class Style>
void append(const Variable& value, std::string& out) {
  switch (value.kind()) {
    case VariableKind::Null:
      out += "null";
      return;
    case VariableKind::Bool:
      out += *value.as_bool() ? "true" : "false";
      return;
    case VariableKind::Number:
      Style::number(*value.as_number(), out);
      return;
    case VariableKind::String:
      Style::text((*value.as_string())->view(), out);
      return;
    case VariableKind::Array:
      with_stack_growth([&] {
        auto elements = (*value.as_array())->read();
        out += '[';
        bool first = true;
        for (const Variable& element : *elements) {
          if (!first) {
            out += ',';
          }
          first = false;
          append<Style>(element, out);
        }
        out += ']';
      });
      return;
    case VariableKind::Object:
      with_stack_growth([&] {
        auto members = (*value.as_object())->read();
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *members) {
          if (!first) {
            out += ',';
          }
          first = false;
          if constexpr (requires { Style::key(key->view(), out); }) {
            Style::key(key->view(), out);
          } else {
            Style::text(key->view(), out);
          }
          out += ':';
          append<Style>(member, out);
        }
        out += '}';
      });
      return;
    case VariableKind::Dynamic:
      Style::dynamic(**value.as_dynamic(), out);
      return;
  }
}

// Compact JSON text: numbers normalised, texts escaped, dynamic values as their display text in a
// string.
struct JsonTextStyle {
  static void number(const Decimal& number, std::string& out) { number.append_json_number(out); }
  static void text(std::string_view text, std::string& out) { append_json_string(out, text); }
  static void dynamic(const DynamicVariable& dynamic, std::string& out) {
    std::string display;
    dynamic.display(display);
    append_json_string(out, display);
  }
};

}  // namespace qel::types::compact_text
