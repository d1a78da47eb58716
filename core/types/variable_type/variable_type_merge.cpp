/*
 * Joins two variable types into one that covers both, falling back to Any when no closer type
 * fits. The public entry runs merge_step, which handles Any first and then chooses by the kind of
 * the second operand. Array and object helpers call the public entry again for nested types, so
 * each nested merge passes through with_stack_growth. The operands are only read, while the result
 * may share their text, element and field types.
 */
#include <algorithm>

#include "core/types/variable_type/variable_type.h"

namespace qel::types {
namespace {

using Kind = VariableTypeKind;

// Equal handles settle it without comparing characters. Distinct handles still match when their
// text is equal, and case counts: "a" and "A" differ.
bool same_text(const SharedTextPtr& a, const SharedTextPtr& b) {
  return a == b || a->view() == b->view();
}

VariableType unnamed_enum(ValueList values) { return VariableType::Enum{{}, std::move(values)}; }

// `first` followed by `extra` when it is not among them.
VariableType enum_with(const ValueList& first, const SharedTextPtr& extra) {
  ValueList values = clone_value_list(first);
  // Adding "a" to {a, b} leaves {a, b}, and adding "c" gives {a, b, c}. Repeats already inside
  // `first` are kept.
  if (!value_list_contains(values, extra->view())) {
    push_value(values, extra);
  }
  return unnamed_enum(std::move(values));
}

VariableType merge_arrays(const VariableType::Array& a, const VariableType::Array& b) {
  // One shared element needs no walk, and the result goes on sharing it. Equal elements held by
  // two handles are merged and wrapped anew.
  if (a.element == b.element) {
    return VariableType::Array{a.element};
  }
  return variable_type_array(variable_type_merge(a.element->get(), b.element->get()));
}

VariableType merge_objects(const VariableType::Object& a, const VariableType::Object& b) {
  // When both sides hold one map, it is read twice at the same time, so read() has to allow that.
  const auto a_fields = a.fields->read();
  const auto b_fields = b.fields->read();
  VariableTypeMap merged(std::max(a_fields->size(), b_fields->size()));
  for (const auto& [name, type] : *a_fields) {
    merged.insert(name, variable_type_clone(type));
  }
  for (const auto& [name, type] : *b_fields) {
    // A field on both sides is merged in place, and a field on one side keeps its type: {a:number}
    // with {a:string, b:date} gives {a:any, b:date}.
    if (VariableType* present = merged.find(name->view())) {
      *present = variable_type_merge(*present, type);
    } else {
      merged.insert(name, variable_type_clone(type));
    }
  }
  return variable_type_object(std::move(merged));
}

VariableType merge_into_const(const VariableType& a, const VariableType::Const& b) {
  if (a.is<VariableType::String>()) {
    return VariableType::String{};
  }
  if (const auto* constant = a.as<VariableType::Const>()) {
    if (same_text(constant->text, b.text)) {
      return VariableType::Const{constant->text};
    }
    return unnamed_enum(ValueList{constant->text, b.text});
  }
  if (const auto* enumeration = a.as<VariableType::Enum>()) {
    return enum_with(enumeration->values, b.text);
  }
  return VariableType::Any{};
}

VariableType merge_into_enum(const VariableType& a, const VariableType::Enum& b) {
  if (a.is<VariableType::String>()) {
    return VariableType::String{};
  }
  if (const auto* constant = a.as<VariableType::Const>()) {
    // The enumeration's values come first although it is the second operand: "c" with {a, b} gives
    // {a, b, c}.
    return enum_with(b.values, constant->text);
  }
  if (const auto* enumeration = a.as<VariableType::Enum>()) {
    // The lookup runs against the growing list, so repeats inside `b` are dropped too: {a, b} with
    // {b, c, c, a, d} gives {a, b, c, d}.
    ValueList values = clone_value_list(enumeration->values);
    for (const SharedTextPtr& value : b.values) {
      if (!value_list_contains(values, value->view())) {
        push_value(values, value);
      }
    }
    // The name stays null unless both sides have one, because a single name would not describe the
    // values taken from the other side.
    SharedTextPtr name;
    if (enumeration->name && b.name) {
      std::string joined(enumeration->name->view());
      joined += " | ";
      joined += b.name->view();
      name = text_to_shared(joined);
    }
    return VariableType::Enum{std::move(name), std::move(values)};
  }
  return VariableType::Any{};
}

VariableType merge_step(const VariableType& a, const VariableType& b) {
  if (a.kind() == Kind::Any || b.kind() == Kind::Any) {
    return VariableType::Any{};
  }
  switch (b.kind()) {
    case Kind::Null:
    case Kind::Bool:
    case Kind::Number:
    case Kind::Date:
    case Kind::Interval:
      return a.kind() == b.kind() ? b : VariableType::Any{};
    case Kind::String:
      // The two branches have different types, so both are converted to VariableType to give the
      // conditional one result type.
      return a.kind() == Kind::String || a.kind() == Kind::Const || a.kind() == Kind::Enum
                 ? VariableType(VariableType::String{})
                 : VariableType(VariableType::Any{});
    case Kind::Array:
      if (const auto* array = a.as<VariableType::Array>()) {
        return merge_arrays(*array, *b.as<VariableType::Array>());
      }
      return VariableType::Any{};
    case Kind::Object:
      if (const auto* object = a.as<VariableType::Object>()) {
        return merge_objects(*object, *b.as<VariableType::Object>());
      }
      return VariableType::Any{};
    case Kind::Const:
      return merge_into_const(a, *b.as<VariableType::Const>());
    case Kind::Enum:
      return merge_into_enum(a, *b.as<VariableType::Enum>());
    case Kind::Any:
      break;
  }
  return VariableType::Any{};
}

}  // namespace

VariableType variable_type_merge(const VariableType& a, const VariableType& b) {
  return with_stack_growth([&] { return merge_step(a, b); });
}

}  // namespace qel::types
