/*
 * Builds the type values from which function and method signatures are put together. Most are a
 * bare tag; arrays, objects and the duration unit enumeration go through the helpers of the types
 * library.
 */
#include "core/expression/functions/registry/signature_types.h"

#include <utility>

#include "core/expression/vm/date/duration.h"

namespace qel::expression::signature_types {

types::VariableType any() { return types::VariableType::Any{}; }
types::VariableType null() { return types::VariableType::Null{}; }
types::VariableType boolean() { return types::VariableType::Bool{}; }
types::VariableType string() { return types::VariableType::String{}; }
types::VariableType number() { return types::VariableType::Number{}; }
types::VariableType date() { return types::VariableType::Date{}; }

types::VariableType array_of(types::VariableType element) {
  return types::variable_type_array(std::move(element));
}

types::VariableType object() { return types::variable_type_object(types::VariableTypeMap{}); }

// The words are read from `duration_unit_words` on each call, so a word added there is accepted by
// newly built signatures without a change here.
types::VariableType duration_unit() {
  types::ValueList words;
  words.reserve(duration_unit_words().size());
  for (const std::string_view word : duration_unit_words()) {
    words.push_back(types::shared_text(word));
  }
  return types::variable_type_enum(types::shared_text("DurationUnit"), std::move(words));
}

}  // namespace qel::expression::signature_types
