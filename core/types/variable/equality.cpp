#include "core/types/support/stack_growth.h"
#include "core/types/variable/variable.h"

namespace qel::types {
namespace {

bool arrays_equal(const ArrayPtr& a, const ArrayPtr& b) {
  if (a == b) {
    return true;
  }
  return with_stack_growth([&] {
    auto left = a->read();
    auto right = b->read();
    if (left->size() != right->size()) {
      return false;
    }
    for (std::size_t i = 0; i < left->size(); ++i) {
      if (!variable_equals((*left)[i], (*right)[i])) {
        return false;
      }
    }
    return true;
  });
}

bool objects_equal(const ObjectPtr& a, const ObjectPtr& b) {
  if (a == b) {
    return true;
  }
  return with_stack_growth([&] {
    auto left = a->read();
    auto right = b->read();
    if (left->size() != right->size()) {
      return false;
    }
    for (const auto& [key, member] : *left) {
      const Variable* other = right->find(key->view());
      if (other == nullptr || !variable_equals(member, *other)) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace

bool variable_equals(const Variable& a, const Variable& b) {
  if (a.kind() != b.kind()) {
    return false;
  }
  switch (a.kind()) {
    case VariableKind::Null:
      return true;
    case VariableKind::Bool:
      return *a.as_bool() == *b.as_bool();
    case VariableKind::Number:
      return *a.as_number() == *b.as_number();
    case VariableKind::String:
      return (*a.as_string())->view() == (*b.as_string())->view();
    case VariableKind::Array:
      return arrays_equal(*a.as_array(), *b.as_array());
    case VariableKind::Object:
      return objects_equal(*a.as_object(), *b.as_object());
    case VariableKind::Dynamic:
      return *a.as_dynamic() == *b.as_dynamic();
  }
  return false;
}

}  // namespace qel::types
