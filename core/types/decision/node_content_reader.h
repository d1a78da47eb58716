#pragma once

// Reading a node's kind and content from the members its node reader kept. The contents are
// read by their field lists (content_fields.h); only the untagged function content and the
// codecs that do more than take a value have code of their own here.
//
// Every reader here takes its value apart (strings are moved into the records) and fails with
// the message alone; the document reader adds the position.

#include <vector>

#include "core/types/decision/content_reading.h"
#include "core/types/decision/decision_content.h"
#include "core/types/decision/untyped_value.h"

namespace qel::types {

// The members of one node other than "id" and "name", in the order the node reader met them
// (document order from text, key order from a held value). "type" is found wherever it stands
// and its errors come before any error of "content"; other members are ignored.
ContentRead<DecisionNodeKind> read_decision_node_kind(std::vector<UntypedMember>&& members);

// Version 2 when the value reads as a FunctionContent, version 1 when it is a string; anything
// else fails with the one message of the untagged form, whatever the first attempt said.
ContentRead<FunctionNodeContent> read_function_node_content(UntypedValue&& value);

}  // namespace qel::types
