#include "core/types/variable/variable.h"

#include "core/types/support/stack_growth.h"

namespace qel::types {

Variable variable_from_str(std::string_view text) { return Variable(shared_text(text)); }

Variable variable_from_array(VariableArray elements) {
  return Variable(ArrayContainer::make(std::move(elements)));
}

Variable variable_from_map(VariableMap members) {
  return Variable(ObjectContainer::make(std::move(members)));
}

Variable variable_empty_object() { return Variable(ObjectContainer::make()); }

Variable variable_depth_clone(const Variable& value, std::uint32_t depth) {
  if (depth == 0) {
    return value;
  }
  if (const ArrayPtr* array = value.as_array()) {
    return with_stack_growth([&] {
      auto source = (*array)->read();
      VariableArray copy;
      copy.reserve(source->size());
      for (const Variable& element : *source) {
        copy.push_back(variable_depth_clone(element, depth - 1));
      }
      return variable_from_array(std::move(copy));
    });
  }
  if (const ObjectPtr* object = value.as_object()) {
    return with_stack_growth([&] {
      auto source = (*object)->read();
      VariableMap copy(source->size());
      for (const auto& [key, member] : *source) {
        copy.insert(key, variable_depth_clone(member, depth - 1));
      }
      return variable_from_map(std::move(copy));
    });
  }
  return value;
}

std::string_view variable_type_name(const Variable& value) {
  switch (value.kind()) {
    case VariableKind::Null:
      return "null";
    case VariableKind::Bool:
      return "bool";
    case VariableKind::Number:
      return "number";
    case VariableKind::String:
      return "string";
    case VariableKind::Array:
      return "array";
    case VariableKind::Object:
      return "object";
    case VariableKind::Dynamic:
      return (*value.as_dynamic())->type_name();
  }
  return "null";
}

}  // namespace qel::types
