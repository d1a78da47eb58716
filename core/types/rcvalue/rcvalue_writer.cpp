/*
 * Turns an RcValue tree into JSON in two ways that mirror each other: one builds a JsonValue tree,
 * the other appends text straight to a string. Both recurse through containers inside
 * with_stack_growth and keep the source's iteration order. Reference names such as "@0" are plain
 * texts here, so nothing is resolved or unescaped.
 */
#include "core/types/rcvalue/rcvalue_writer.h"

#include "core/types/json/json_writer.h"
#include "core/types/support/stack_growth.h"
#include "core/types/variable/json_conversion.h"

namespace qel::types {

JsonValue rc_value_to_json_value(const RcValue& value) {
  switch (value.kind()) {
    case RcValueKind::Null:
      return JsonValue();
    case RcValueKind::Bool:
      return JsonValue(*value.as_bool());
    case RcValueKind::Number:
      return json_number_of(*value.as_number());
    case RcValueKind::String:
      return JsonValue(JsonString((*value.as_string())->view()));
    case RcValueKind::Array:
      return with_stack_growth([&] {
        JsonArray written;
        written.reserve(value.as_array()->size());
        for (const RcValue& element : *value.as_array()) {
          written.push_back(rc_value_to_json_value(element));
        }
        return JsonValue(std::move(written));
      });
    case RcValueKind::Object:
      return with_stack_growth([&] {
        std::vector<JsonMember> written;
        written.reserve(value.as_object()->size());
        for (const auto& [key, member] : *value.as_object()) {
          written.push_back(JsonMember{std::string(key->view()), rc_value_to_json_value(member)});
        }
        return JsonValue(JsonObject(std::move(written)));
      });
  }
  return JsonValue();
}

// Appends and leaves what out already holds, so the recursion can share one buffer. An array of 1
// and null adds [1,null].
void write_rc_value_json(const RcValue& value, std::string& out) {
  switch (value.kind()) {
    case RcValueKind::Null:
      out += "null";
      return;
    case RcValueKind::Bool:
      out += *value.as_bool() ? "true" : "false";
      return;
    case RcValueKind::Number:
      value.as_number()->append_json_number(out);
      return;
    case RcValueKind::String:
      append_json_string(out, (*value.as_string())->view());
      return;
    case RcValueKind::Array:
      with_stack_growth([&] {
        out += '[';
        // The comma goes before each element but the first, so an empty array gives [] and no
        // comma trails.
        bool first = true;
        for (const RcValue& element : *value.as_array()) {
          if (!first) {
            out += ',';
          }
          first = false;
          write_rc_value_json(element, out);
        }
        out += ']';
      });
      return;
    case RcValueKind::Object:
      with_stack_growth([&] {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : *value.as_object()) {
          if (!first) {
            out += ',';
          }
          first = false;
          // Keys take the same route as string values, so a quote inside a key is escaped as well.
          append_json_string(out, key->view());
          out += ':';
          write_rc_value_json(member, out);
        }
        out += '}';
      });
      return;
  }
}

}  // namespace qel::types
