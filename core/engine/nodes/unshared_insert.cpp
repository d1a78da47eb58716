#include "core/engine/nodes/unshared_insert.h"

#include "core/types/support/shared_text.h"
#include "core/types/variable/dotted_path.h"

namespace qel::engine {
namespace {

using types::ObjectContainer;
using types::Variable;

// The object under `key` in `parent`, made when missing and copied when shared; null when the
// member is there but not an object. No guard is held while a member is copied.
ObjectContainer* owned_child(ObjectContainer& parent, std::string_view key) {
  Variable shared;
  {
    const auto members = parent.write();
    Variable* found = members->find(key);
    if (found == nullptr) {
      members->insert(types::shared_text(key), types::variable_empty_object());
      return members->find(key)->as_object()->get();
    }
    const types::ObjectPtr* object = found->as_object();
    if (object == nullptr) return nullptr;
    if (object->is_unique()) return object->get();
    shared = *found;
  }
  Variable copy = types::variable_depth_clone(shared, 1);
  shared = Variable();
  const auto members = parent.write();
  Variable* found = members->find(key);
  *found = std::move(copy);
  return found->as_object()->get();
}

}  // namespace

bool dot_insert_unshared(Variable& root, std::string_view path, Variable value) {
  const types::ObjectPtr* object = root.as_object();
  if (object == nullptr) return false;
  if (!object->is_unique()) root = types::variable_depth_clone(root, 1);
  ObjectContainer* current = root.as_object()->get();
  std::size_t position = 0;
  std::optional<std::string_view> segment = types::split_next(path, position);
  while (true) {
    std::optional<std::string_view> next = types::split_next(path, position);
    if (!next) break;
    current = owned_child(*current, *segment);
    if (current == nullptr) return false;
    segment = next;
  }
  const auto members = current->write();
  types::object_map_entry(*members, *segment) = std::move(value);
  return true;
}

void strip_nodes_member(types::Variable& output) {
  const types::ObjectPtr* object = output.as_object();
  if (object == nullptr || !(*object)->read()->contains("$nodes")) return;
  if (!object->is_unique()) output = types::variable_depth_clone(output, 1);
  (*output.as_object())->write()->remove("$nodes");
}

}  // namespace qel::engine
