#pragma once

// The one walk behind both compact texts of a value: the display text (numbers keep their scale,
// nothing escaped) and compact JSON text (numbers normalised, strings escaped). A style says how
// scalars and keys are written; the walk writes the structure.

#include <string>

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
          Style::text(key->view(), out);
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

}  // namespace qel::types::compact_text
