#pragma once

// Short builders and views of types for the tests of this folder.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/variable_type/variable_type.h"

namespace qel::types::test_types {

inline VariableType any() { return VariableType::Any{}; }
inline VariableType null() { return VariableType::Null{}; }
inline VariableType boolean() { return VariableType::Bool{}; }
inline VariableType string() { return VariableType::String{}; }
inline VariableType number() { return VariableType::Number{}; }
inline VariableType date() { return VariableType::Date{}; }
inline VariableType interval() { return VariableType::Interval{}; }
inline VariableType array_of(VariableType element) {
  return variable_type_array(std::move(element));
}
inline VariableType constant(std::string_view text) { return variable_type_const(text); }

inline VariableType object_with(
    std::initializer_list<std::pair<std::string_view, VariableType>> fields) {
  VariableTypeMap map;
  for (const auto& [name, type] : fields) {
    map.insert(shared_text(name), type);
  }
  return variable_type_object(std::move(map));
}

inline ValueList values_of(std::initializer_list<std::string_view> texts) {
  ValueList values;
  for (const std::string_view text : texts) {
    values.push_back(shared_text(text));
  }
  return values;
}

inline VariableType enum_of(std::initializer_list<std::string_view> texts) {
  return variable_type_enum({}, values_of(texts));
}

inline VariableType named_enum(std::string_view name,
                               std::initializer_list<std::string_view> texts) {
  return variable_type_enum(shared_text(name), values_of(texts));
}

inline std::string show(const VariableType& type) {
  std::string out;
  variable_type_display(type, out);
  return out;
}

// The values of an Enum joined by ",", whatever its name.
inline std::string enum_values(const VariableType& type) {
  std::string out;
  if (const auto* enumeration = type.as<VariableType::Enum>()) {
    for (const SharedTextPtr& value : enumeration->values) {
      if (!out.empty()) {
        out += ',';
      }
      out += value->view();
    }
  }
  return out;
}

// The fields of an Object as "name:type" in byte order of the names, since maps iterate in no
// particular order; nested objects are shown by their own fields.
inline std::string fields_of(const VariableType& type) {
  const auto* object = type.as<VariableType::Object>();
  if (object == nullptr) {
    return show(type);
  }
  std::vector<std::string> fields;
  const auto map = object->fields->read();
  for (const auto& [name, field_type] : *map) {
    std::string field(name->view());
    field += ':';
    field += field_type.is<VariableType::Object>() ? fields_of(field_type) : show(field_type);
    fields.push_back(std::move(field));
  }
  std::sort(fields.begin(), fields.end());
  std::string out = "{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += i > 0 ? "," : "";
    out += fields[i];
  }
  return out + "}";
}

}  // namespace qel::types::test_types
