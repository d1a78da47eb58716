#pragma once

// Reading a decision document from JSON text or from a JSON value already parsed.
//
// Both readers check the document's shape, refuse a known member given twice, report missing
// members in declaration order and ignore members they do not know. The first error ends the
// read; nothing of the document is kept.
//
// Errors are JsonReadError values worded as json_data_errors.h says (syntax errors are the JSON
// reader's own). Read from text, an error carries the position where reading stopped:
//   - a syntax error, or nesting beyond the reader's budget: where the JSON reader stopped;
//   - a value of the wrong kind: the value's first byte;
//   - a member given twice: the opening quote of its second key;
//   - a missing member, or an array form that ends too early: the "}" or "]" that closed it;
//   - an error in a node's "type" or "content" (or anywhere inside the content): the "}" that
//     closes the node, since those members are read once the whole node has been met.
// Read from a value, errors have no position.

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string_view>

#include "core/types/decision/decision_content.h"
#include "core/types/json/json_reader.h"
#include "core/types/json/json_value.h"

namespace qel::types {

using DecisionContentRead = std::expected<std::shared_ptr<const DecisionContent>, JsonReadError>;

// One JSON text (UTF-8), the document in its object form {"nodes":…,"edges":…} or its array
// form [nodes, edges], with only whitespace around it.
DecisionContentRead read_decision_content_json(std::span<const std::byte> bytes);
DecisionContentRead read_decision_content_json(std::string_view text);

// The same document as a held value, which the call takes apart. An object's members are met in
// key order, so of several errors the one met first in that order is reported. A value nested
// deeper than the text reader would accept in its place is refused the same way.
DecisionContentRead read_decision_content_value(JsonValue&& value);

}  // namespace qel::types
