/*
 * Builds an RcValue tree from a Variable or a JsonValue by recursive descent, with one switch for
 * each source form. Scalars convert in place, while arrays and objects are built inside
 * with_stack_growth, so deep nesting is handled there. A dynamic Variable crosses over from the
 * first function to the second through its to_value() result. The first element that fails ends
 * the whole conversion, and its error goes up unchanged.
 */
#include "core/types/rcvalue/rcvalue_conversion.h"

#include "core/types/support/expected.h"
#include "core/types/support/stack_growth.h"

namespace qel::types {

std::expected<RcValue, JsonConversionError> rc_value_from_variable(const Variable& value) {
  switch (value.kind()) {
    case VariableKind::Null:
      return RcValue();
    case VariableKind::Bool:
      return RcValue(*value.as_bool());
    case VariableKind::Number:
      return RcValue(*value.as_number());
    case VariableKind::String:
      return RcValue(*value.as_string());
    case VariableKind::Array:
      return with_stack_growth([&]() -> std::expected<RcValue, JsonConversionError> {
        auto elements = (*value.as_array())->read();
        RcArray converted;
        converted.reserve(elements->size());
        for (const Variable& element : *elements) {
          // The macro returns from the lambda, not from the function. The lambda's explicit return
          // type is what lets it give back both a std::unexpected and an RcValue.
          QEL_ASSIGN_OR_RETURN(RcValue inner, rc_value_from_variable(element));
          converted.push_back(std::move(inner));
        }
        return RcValue(std::move(converted));
      });
    case VariableKind::Object:
      return with_stack_growth([&]() -> std::expected<RcValue, JsonConversionError> {
        auto members = (*value.as_object())->read();
        RcObject converted(members->size());
        for (const auto& [key, member] : *members) {
          QEL_ASSIGN_OR_RETURN(RcValue inner, rc_value_from_variable(member));
          converted.insert(key, std::move(inner));
        }
        return RcValue(std::move(converted));
      });
    case VariableKind::Dynamic:
      // The temporary JsonValue lives until the end of this statement, so passing it by reference
      // holds for the whole conversion.
      return rc_value_from_json_ref((*value.as_dynamic())->to_value());
  }
  return RcValue();
}

std::expected<RcValue, JsonConversionError> rc_value_from_json_ref(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::Null:
      return RcValue();
    case JsonKind::Bool:
      return RcValue(*value.as_bool());
    case JsonKind::Number: {
      // The number is parsed from its JSON text and does not pass through a double. This is the
      // one place where an error arises; the other returns of one pass it on.
      std::optional<Decimal> number = Decimal::from_number_text(value.as_number()->text());
      if (!number) {
        return std::unexpected(JsonConversionError::InvalidNumber);
      }
      return RcValue(*number);
    }
    case JsonKind::String:
      return RcValue(shared_text(*value.as_string()));
    case JsonKind::Array:
      return with_stack_growth([&]() -> std::expected<RcValue, JsonConversionError> {
        RcArray converted;
        converted.reserve(value.as_array()->size());
        for (const JsonValue& element : *value.as_array()) {
          QEL_ASSIGN_OR_RETURN(RcValue inner, rc_value_from_json_ref(element));
          converted.push_back(std::move(inner));
        }
        return RcValue(std::move(converted));
      });
    case JsonKind::Object:
      return with_stack_growth([&]() -> std::expected<RcValue, JsonConversionError> {
        RcObject converted(value.as_object()->size());
        for (const JsonMember& member : *value.as_object()) {
          QEL_ASSIGN_OR_RETURN(RcValue inner, rc_value_from_json_ref(member.value));
          converted.insert(shared_text(member.key), std::move(inner));
        }
        return RcValue(std::move(converted));
      });
  }
  return RcValue();
}

}  // namespace qel::types
