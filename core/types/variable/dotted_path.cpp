#include "core/types/variable/dotted_path.h"

namespace qel::types {

std::optional<std::string_view> split_next(std::string_view path, std::size_t& position) {
  if (position > path.size()) {
    return std::nullopt;
  }
  const std::size_t dot = path.find('.', position);
  const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
  std::string_view segment = path.substr(position, end - position);
  position = end + 1;
  return segment;
}

std::vector<std::string_view> collect_path_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t position = 0;
  while (std::optional<std::string_view> segment = split_next(path, position)) {
    segments.push_back(*segment);
  }
  return segments;
}

Variable& object_map_entry(VariableMap& map, std::string_view key) {
  return map.entry(key, [] { return Variable(); });
}

std::optional<Variable> object_map_remove(VariableMap& map, std::string_view key) {
  return map.remove(key);
}

std::optional<Variable> variable_dot_get(const Variable& root, std::string_view path) {
  Variable current = root;
  std::size_t position = 0;
  while (std::optional<std::string_view> segment = split_next(path, position)) {
    const ObjectPtr* object = current.as_object();
    if (object == nullptr) {
      return std::nullopt;
    }
    Variable next;
    {
      auto members = (*object)->read();
      const Variable* found = members->find(*segment);
      if (found == nullptr) {
        return std::nullopt;
      }
      next = *found;
    }
    current = std::move(next);
  }
  return current;
}

std::optional<Variable> variable_object_parent(const Variable& root, std::string_view path) {
  std::vector<std::string_view> segments = collect_path_segments(path);
  segments.pop_back();
  Variable current = root;
  for (std::string_view segment : segments) {
    const ObjectPtr* object = current.as_object();
    if (object == nullptr) {
      return std::nullopt;
    }
    Variable next;
    {
      auto members = (*object)->write();
      next = members->entry(segment, [] { return variable_empty_object(); });
    }
    current = std::move(next);
  }
  return current;
}

namespace {

std::string_view last_segment(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

}  // namespace

std::optional<Variable> variable_dot_insert(const Variable& root, std::string_view path,
                                            Variable value) {
  std::optional<Variable> parent = variable_object_parent(root, path);
  if (!parent || !parent->is_object()) {
    return std::nullopt;
  }
  auto members = (*parent->as_object())->write();
  return members->insert(shared_text(last_segment(path)), std::move(value));
}

std::optional<Variable> variable_dot_remove(const Variable& root, std::string_view path) {
  std::optional<Variable> parent = variable_object_parent(root, path);
  if (!parent || !parent->is_object()) {
    return std::nullopt;
  }
  auto members = (*parent->as_object())->write();
  return members->remove(last_segment(path));
}

std::optional<Variable> variable_dot_insert_detached(const Variable& root, std::string_view path,
                                                     Variable value) {
  std::vector<std::string_view> segments = collect_path_segments(path);
  const std::string_view last = segments.back();
  segments.pop_back();

  Variable new_root = variable_depth_clone(root, 1);
  if (!new_root.is_object()) {
    return std::nullopt;
  }
  Variable current = new_root;
  for (std::string_view segment : segments) {
    Variable next;
    {
      auto members = (*current.as_object())->write();
      // Every object on the path becomes a fresh container, so no holder of the old root sees
      // the change; a non-object in the way is replaced.
      Variable* existing = members->find(segment);
      if (existing == nullptr) {
        next = variable_empty_object();
        members->insert(shared_text(segment), next);
      } else {
        *existing = existing->is_object() ? variable_depth_clone(*existing, 1)
                                          : variable_empty_object();
        next = *existing;
      }
    }
    current = std::move(next);
  }
  auto members = (*current.as_object())->write();
  members->insert(shared_text(last), std::move(value));
  return new_root;
}

}  // namespace qel::types
