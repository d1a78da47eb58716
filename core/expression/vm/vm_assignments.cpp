// Assignment blocks: each pair is stored in the block's object and made visible to the rest of
// the run through a new working environment; the caller's environment never changes.

#include "core/expression/vm/run_state.h"
#include "core/types/support/expected.h"
#include "core/types/variable/dotted_path.h"

namespace qel::expression::vm_detail {

namespace {

using types::Variable;

constexpr std::string_view scope_not_set = "Assigned object scope must be set";

// A detached insert copies the top level of every object along the path.
std::uint64_t path_work(const Variable& root, std::string_view path) {
  std::uint64_t work = 0;
  Variable current = root;
  std::size_t position = 0;
  while (const types::ObjectPtr* object = current.as_object()) {
    const auto members = (*object)->read();
    work += members->size();
    const std::optional<std::string_view> segment = types::split_next(path, position);
    if (!segment) break;
    const Variable* next = members->find(*segment);
    if (next == nullptr) break;
    current = *next;
  }
  return work;
}

// Stores `value` at the dotted path in the block's object the way a dotted insert does: missing
// objects on the way are created, and an entry on the way that is not an object keeps the value
// out. An object on the path that is also held elsewhere (an assigned value such as a context
// object) is copied before it is changed, so that the block never changes the caller's values.
void store_in_block_object(const Variable& block_object, std::string_view path, Variable value) {
  types::ObjectContainer* current = block_object.as_object()->get();
  std::size_t position = 0;
  std::optional<std::string_view> segment = types::split_next(path, position);
  while (segment) {
    const std::optional<std::string_view> next = types::split_next(path, position);
    const auto members = current->write();
    if (!next) {
      types::object_map_entry(*members, *segment) = std::move(value);
      return;
    }
    Variable* entry = members->find(*segment);
    if (entry == nullptr) {
      members->insert(types::shared_text(*segment), types::variable_empty_object());
      entry = members->find(*segment);
    }
    const types::ObjectPtr* child = entry->as_object();
    if (child == nullptr) return;
    if (!child->is_unique()) {
      *entry = types::variable_depth_clone(*entry, 1);
      child = entry->as_object();
    }
    current = child->get();
    segment = next;
  }
}

}  // namespace

OpResult run_assigned_object_begin(RunState& state) {
  state.assigned_object = types::variable_empty_object();
  return {};
}

OpResult run_assigned_object_step(RunState& state) {
  auto value = state.pop();
  if (!value) return std::unexpected(std::move(value.error()));
  auto key = state.pop();
  if (!key) return std::unexpected(std::move(key.error()));
  const std::optional<std::string_view> path = key->string_view();
  if (!path) return std::unexpected(state.fail("Unexpected key value"));
  if (!state.assigned_object) {
    return std::unexpected(state.fail(scope_not_set));
  }
  QEL_TRY(state.build(path_work(state.environment, *path)));

  std::optional<Variable> environment =
      types::variable_dot_insert_detached(state.environment, *path, *value);
  if (!environment) {
    return std::unexpected(state.fail("Failed to mutate existing env"));
  }
  state.environment = std::move(*environment);
  store_in_block_object(*state.assigned_object, *path, std::move(*value));
  return {};
}

OpResult run_assigned_object_end(RunState& state, const AssignedObjectEndOperand& end) {
  if (!state.assigned_object) {
    return std::unexpected(state.fail(scope_not_set));
  }
  Variable object = std::move(*state.assigned_object);
  state.assigned_object.reset();
  if (end.with_return) {
    // The block's output is already on top of the stack.
    if (state.stack.empty()) return std::unexpected(state.stack_out_of_bounds());
    return {};
  }
  state.push(std::move(object));
  return {};
}

}  // namespace qel::expression::vm_detail
