// keys, values and flatten. Results share the elements' texts and containers; nothing is copied
// deeply.

#include <string>

#include "core/expression/functions/builtins/arguments.h"
#include "core/expression/functions/builtins/builtin_support.h"
#include "core/expression/functions/builtins/builtins.h"
#include "core/types/support/expected.h"

namespace qel::expression::builtins {

using types::Variable;

// An array yields its positions as numbers, an object its member names in the map's own iteration
// order; other kinds, null and text included, fail with the kind's name in the message.
FunctionResult keys(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const Variable* value, any_argument(arguments, 0));
  types::VariableArray keys;
  if (const types::ArrayPtr* array = value->as_array()) {
    const std::size_t count = (*array)->read()->size();
    keys.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
      keys.push_back(count_variable(index));
    }
    return types::variable_from_array(std::move(keys));
  }
  if (const types::ObjectPtr* object = value->as_object()) {
    const auto members = (*object)->read();
    keys.reserve(members->size());
    for (const auto& [key, member] : *members) {
      // The map's key is already a shared text, so the new variable refers to that text instead of
      // copying its characters.
      keys.emplace_back(key);
    }
    return types::variable_from_array(std::move(keys));
  }
  return failure("Cannot determine keys of type " + std::string(types::variable_type_name(*value)));
}

FunctionResult values(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const types::ObjectPtr object, object_argument(arguments, 0));
  const auto members = object->read();
  types::VariableArray values;
  values.reserve(members->size());
  for (const auto& [key, member] : *members) {
    // Walks the members in the same order as keys does, so entry i here belongs to entry i there
    // as long as the object is unchanged.
    values.push_back(member);
  }
  return types::variable_from_array(std::move(values));
}

FunctionResult flatten(Arguments arguments) {
  QEL_ASSIGN_OR_RETURN(const types::ArrayPtr array, array_argument(arguments, 0));
  const auto elements = array->read();
  return types::variable_from_array(flattened(*elements, flattened_size(*elements)));
}

// Counts the slots one level of flattening needs: an inner array adds its own length, anything
// else adds 1. For [1, [2, [3]], [], 4] that is 1 + 2 + 0 + 1 = 4.
std::uint64_t flattened_size(const types::VariableArray& elements) {
  std::uint64_t total = 0;
  for (const Variable& element : elements) {
    const types::ArrayPtr* inner = element.as_array();
    total += inner != nullptr ? (*inner)->read()->size() : 1;
  }
  return total;
}

types::VariableArray flattened(const types::VariableArray& elements, std::uint64_t size) {
  types::VariableArray flat;
  // The size serves only as capacity; the length of the result comes from the elements appended
  // below.
  flat.reserve(size);
  for (const Variable& element : elements) {
    if (const types::ArrayPtr* inner = element.as_array()) {
      const auto inner_elements = (*inner)->read();
      // Inner elements go in as they are, without recursion, so the [3] inside [2, [3]] stays an
      // array.
      flat.insert(flat.end(), inner_elements->begin(), inner_elements->end());
    } else {
      flat.push_back(element);
    }
  }
  return flat;
}

}  // namespace qel::expression::builtins
