#pragma once

// Changing an object that may share parts of itself with values others still hold: a node's
// input, a predecessor's output, a trace entry. Every object a change passes through is copied
// (one level) first when anyone else holds it, so the change is seen by this root alone.

#include <string_view>

#include "core/types/variable/variable.h"

namespace qel::engine {

// As variable_dot_insert (missing objects on the way are made; nothing is written when the root
// or a value on the way is not an object), except that shared objects on the way are copied
// before they change. The root itself is replaced by a copy when it is shared. Gives whether
// the value was written.
bool dot_insert_unshared(types::Variable& root, std::string_view path, types::Variable value);

// Removes a top-level "$nodes" member, copying the object first when anyone else holds it, so
// that what a node hands on never changes a value another node stored.
void strip_nodes_member(types::Variable& output);

}  // namespace qel::engine
