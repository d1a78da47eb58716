#pragma once

// Addressing values inside nested objects by dotted paths ("a.b.c"), and laying one value over
// another. Every segment, the empty one included, is an object key; there is no escape for a dot
// inside a key and no index into arrays.

#include <optional>
#include <string_view>
#include <vector>

#include "core/types/variable/variable.h"

namespace qel::types {

// The next segment of `path` starting at `position`, advancing `position` past it and its dot;
// none once the last segment has been given out. Start with position 0.
std::optional<std::string_view> split_next(std::string_view path, std::size_t& position);
std::vector<std::string_view> collect_path_segments(std::string_view path);

// The stored value of `key`, after storing a Null there if the key was absent.
Variable& object_map_entry(VariableMap& map, std::string_view key);
std::optional<Variable> object_map_remove(VariableMap& map, std::string_view key);

std::optional<Variable> variable_dot_get(const Variable& root, std::string_view path);
// The value holding the path's last segment; creates missing intermediate objects on the way.
std::optional<Variable> variable_object_parent(const Variable& root, std::string_view path);
// Gives back the value stored under the last segment before, if any.
std::optional<Variable> variable_dot_insert(const Variable& root, std::string_view path,
                                            Variable value);
std::optional<Variable> variable_dot_remove(const Variable& root, std::string_view path);
// A new root holding `value` at the path; the old root and all inside it stay unchanged.
std::optional<Variable> variable_dot_insert_detached(const Variable& root, std::string_view path,
                                                     Variable value);

// Merges `source` into `target`; gives whether the target changed. With `copy_on_write` no
// container that existed before is changed: changed objects are replaced along changed paths.
bool variable_merge(Variable& target, const Variable& source, bool top_level, bool copy_on_write);
Variable variable_merge_clone(const Variable& a, const Variable& b);

}  // namespace qel::types
