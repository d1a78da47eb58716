#include "core/types/support/stack_growth.h"
#include "core/types/variable/dotted_path.h"

namespace qel::types {
namespace {

// Lays the source object's entries over `members`: a Null deletes its key, anything else merges
// into the entry below the top level. Gives whether anything changed.
bool merge_entries(VariableMap& members, const VariableMap& source, bool copy_on_write) {
  bool changed = false;
  for (const auto& [key, value] : source) {
    if (value.is_null()) {
      changed = members.remove(key->view()).has_value() || changed;
      continue;
    }
    Variable& slot = members.entry(key, [] { return Variable(); });
    changed = variable_merge(slot, value, false, copy_on_write) || changed;
  }
  return changed;
}

bool merge_objects(Variable& target, const ObjectPtr& target_object,
                   const ObjectPtr& source_object, bool copy_on_write) {
  if (target_object == source_object) {
    return false;
  }
  return with_stack_growth([&] {
    auto source = source_object->read();
    if (!copy_on_write) {
      auto members = target_object->write();
      merge_entries(*members, *source, false);
      return true;
    }
    VariableMap copy;
    {
      auto members = target_object->read();
      copy.reserve(members->size() + source->size());
      for (const auto& [key, value] : *members) copy.insert(key, value);
    }
    if (!merge_entries(copy, *source, true)) {
      return false;
    }
    target = variable_from_map(std::move(copy));
    return true;
  });
}

}  // namespace

bool variable_merge(Variable& target, const Variable& source, bool top_level,
                    bool copy_on_write) {
  if (top_level && source.is_array()) {
    target = source;
    return true;
  }
  if (const ObjectPtr* source_object = source.as_object()) {
    if (const ObjectPtr* target_object = target.as_object()) {
      const ObjectPtr held = *target_object;  // `target` may be replaced while merging
      return merge_objects(target, held, *source_object, copy_on_write);
    }
  }
  if (top_level && !source.is_object()) {
    return false;
  }
  if (variable_equals(target, source)) {
    return false;
  }
  target = source;
  return true;
}

Variable variable_merge_clone(const Variable& a, const Variable& b) {
  Variable result = a;
  variable_merge(result, b, true, true);
  return result;
}

}  // namespace qel::types
