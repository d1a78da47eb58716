#include "core/types/variable_type/variable_type.h"

#include <cstddef>

namespace qel::types {

VariableType variable_type_array(VariableType element) {
  return VariableType::Array{SharedVariableType::make(std::move(element))};
}

VariableType variable_type_object(VariableTypeMap fields) {
  return VariableType::Object{ObjectTypeContainer::make(std::move(fields))};
}

VariableType variable_type_const(std::string_view text) {
  return VariableType::Const{shared_text(text)};
}

VariableType variable_type_enum(SharedTextPtr name, ValueList values) {
  return VariableType::Enum{std::move(name), std::move(values)};
}

VariableType variable_type_clone(const VariableType& type) {
  // Copying shares every Rc payload; the Enum's list is a new vector of the same texts.
  return type;
}

namespace {

std::string_view simple_type_name(VariableTypeKind kind) {
  switch (kind) {
    case VariableTypeKind::Any:
      return "any";
    case VariableTypeKind::Null:
      return "null";
    case VariableTypeKind::Bool:
      return "bool";
    case VariableTypeKind::String:
      return "string";
    case VariableTypeKind::Number:
      return "number";
    case VariableTypeKind::Date:
      return "date";
    case VariableTypeKind::Interval:
      return "interval";
    case VariableTypeKind::Object:
      return "object";
    case VariableTypeKind::Array:
    case VariableTypeKind::Const:
    case VariableTypeKind::Enum:
      break;
  }
  return {};
}

void append_quoted(std::string_view text, std::string& out) {
  out += '"';
  out += text;
  out += '"';
}

}  // namespace

void variable_type_display(const VariableType& type, std::string& out) {
  // Arrays are shown as their innermost element followed by one "[]" per level, so the loop walks
  // down without recursing however deep the nesting is.
  const VariableType* innermost = &type;
  std::size_t array_levels = 0;
  while (const VariableType::Array* array = innermost->as<VariableType::Array>()) {
    innermost = &array->element->get();
    ++array_levels;
  }

  if (const VariableType::Const* constant = innermost->as<VariableType::Const>()) {
    append_quoted(constant->text->view(), out);
  } else if (const VariableType::Enum* enumeration = innermost->as<VariableType::Enum>()) {
    if (enumeration->name) {
      out += enumeration->name->view();
    } else {
      for (std::size_t i = 0; i < enumeration->values.size(); ++i) {
        if (i > 0) {
          out += " | ";
        }
        append_quoted(enumeration->values[i]->view(), out);
      }
    }
  } else {
    out += simple_type_name(innermost->kind());
  }

  for (std::size_t i = 0; i < array_levels; ++i) {
    out += "[]";
  }
}

}  // namespace qel::types
