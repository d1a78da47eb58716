#include "core/types/support/stack_growth.h"
#include "core/types/variable/dotted_path.h"

namespace qel::types {
namespace {

// Lays the source object's entries over `members`, a copy of the target's (the copy-on-write
// form): a Null deletes its key, anything else merges into the entry below the top level. Gives
// whether anything changed.
bool merge_entries(VariableMap& members, const VariableMap& source) {
  bool changed = false;
  for (const auto& [key, value] : source) {
    if (value.is_null()) {
      changed = members.remove(key->view()).has_value() || changed;
      continue;
    }
    // The key's text is shared with the source, not copied.
    Variable& slot = members.entry(key, [] { return Variable(); });
    changed = variable_merge(slot, value, false, true) || changed;
  }
  return changed;
}

// The in-place form. No guard is held while an entry merges: the source may hold the target (or
// the target the source) at any depth, and the nested merge then reads or changes it.
void merge_entries_in_place(ObjectContainer& target, const VariableMap& source) {
  for (const auto& [key, value] : source) {
    if (value.is_null()) {
      target.write()->remove(key->view());
      continue;
    }
    Variable slot;
    {
      const auto members = target.write();
      slot = members->entry(key->view(), [] { return Variable(); });  // takes its place now
    }
    variable_merge(slot, value, false, false);
    const auto members = target.write();
    members->entry(key->view(), [] { return Variable(); }) = std::move(slot);
  }
}

bool merge_objects(Variable& target, const ObjectPtr& target_object,
                   const ObjectPtr& source_object, bool copy_on_write) {
  if (target_object == source_object) {
    return false;
  }
  return with_stack_growth([&] {
    if (!copy_on_write) {
      const VariableMap entries = *source_object->read();  // shares the values
      merge_entries_in_place(*target_object, entries);
      return true;
    }
    auto source = source_object->read();
    // Sized once for both; the members' names are shared.
    VariableMap copy;
    {
      auto members = target_object->read();
      copy.reserve(members->size() + source->size());
      for (const auto& [key, value] : *members) copy.insert(key, value);
    }
    if (!merge_entries(copy, *source)) {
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
