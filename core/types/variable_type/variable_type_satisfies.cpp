/*
 * Decides whether an actual type is acceptable where an expected type is asked for. satisfies_step
 * first strips matching array levels in a loop, then accepts Any on either side, then chooses by
 * the expected kind. Object fields go back through the public entry, so nesting through objects
 * recurses under with_stack_growth while nesting through arrays does not. The relation is not
 * symmetric, so the argument order matters.
 */
#include "core/types/variable_type/variable_type.h"

namespace qel::types {
namespace {

using Kind = VariableTypeKind;

bool is_string_family(Kind kind) {
  return kind == Kind::String || kind == Kind::Const || kind == Kind::Enum;
}

// Walks the actual fields alone, so expected fields that the actual type lacks do not fail it: {a}
// satisfies {a, b}, but {a, b} does not satisfy {a}. An empty actual object satisfies every
// expected object.
bool object_satisfies(const VariableType::Object& actual, const VariableType::Object& expected) {
  const auto actual_fields = actual.fields->read();
  const auto expected_fields = expected.fields->read();
  for (const auto& [name, actual_type] : *actual_fields) {
    const VariableType* expected_type = expected_fields->find(name->view());
    if (expected_type == nullptr || !variable_type_satisfies(actual_type, *expected_type)) {
      return false;
    }
  }
  return true;
}

bool const_satisfies(const VariableType& actual, const VariableType::Const& expected) {
  if (const auto* constant = actual.as<VariableType::Const>()) {
    return constant->text->view() == expected.text->view();
  }
  if (const auto* enumeration = actual.as<VariableType::Enum>()) {
    // Each value must equal the one constant: {x, x} satisfies "x" and {x, y} does not.
    return all_values_equal(enumeration->values, expected.text->view());
  }
  // A plain String passes because the type does not say which text it holds, so a match cannot be
  // ruled out.
  return actual.kind() == Kind::String;
}

bool enum_satisfies(const VariableType& actual, const VariableType::Enum& expected) {
  if (const auto* constant = actual.as<VariableType::Const>()) {
    return value_list_contains(expected.values, constant->text->view());
  }
  if (const auto* enumeration = actual.as<VariableType::Enum>()) {
    // This is a subset test in which order does not matter: {b, a} fits {a, b, c}, and {a, d} does
    // not.
    return all_values_in(enumeration->values, expected.values);
  }
  return actual.kind() == Kind::String;
}

bool satisfies_step(const VariableType& actual_type, const VariableType& expected_type) {
  const VariableType* actual = &actual_type;
  const VariableType* expected = &expected_type;
  // Arrays compare element by element type, level after level.
  while (actual->kind() != Kind::Any) {
    // For number[][] against number[], one round leaves number[] against number; the loop ends and
    // the switch returns false. For any[] against number[][], one round leaves Any on the actual
    // side, which is accepted.
    const auto* expected_array = expected->as<VariableType::Array>();
    if (expected_array == nullptr) {
      break;
    }
    const auto* actual_array = actual->as<VariableType::Array>();
    if (actual_array == nullptr) {
      return false;
    }
    actual = &actual_array->element->get();
    expected = &expected_array->element->get();
  }

  // Read after the loop, so it is the kind of the innermost type reached and not that of the
  // argument.
  const Kind kind = actual->kind();
  if (kind == Kind::Any) {
    return true;
  }
  switch (expected->kind()) {
    case Kind::Any:
      return true;
    case Kind::Null:
    case Kind::Bool:
    case Kind::Number:
    case Kind::Interval:
      return kind == expected->kind();
    case Kind::String:
      return is_string_family(kind);
    case Kind::Date:
      // A date can be given as a number or as text. The text of a constant is not examined, so "x"
      // is accepted as well.
      return kind == Kind::Number || kind == Kind::Date || is_string_family(kind);
    case Kind::Const:
      return const_satisfies(*actual, *expected->as<VariableType::Const>());
    case Kind::Enum:
      return enum_satisfies(*actual, *expected->as<VariableType::Enum>());
    case Kind::Object:
      if (const auto* object = actual->as<VariableType::Object>()) {
        return object_satisfies(*object, *expected->as<VariableType::Object>());
      }
      return false;
    case Kind::Array:
      break;  // handled by the loop above
  }
  return false;
}

}  // namespace

bool variable_type_satisfies(const VariableType& actual, const VariableType& expected) {
  return with_stack_growth([&] { return satisfies_step(actual, expected); });
}

}  // namespace qel::types
