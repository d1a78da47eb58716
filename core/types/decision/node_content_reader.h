#pragma once

// Reading a node's kind and content from the members its node reader kept, and the readers of
// the contents other than decision tables and switches (see table_content_reader.h).
//
// Every reader here takes its value apart (strings are moved into the records) and fails with
// the message alone; the document reader adds the position.

#include <optional>
#include <vector>

#include "core/types/decision/content_reading.h"
#include "core/types/decision/decision_content.h"
#include "core/types/decision/node_content.h"
#include "core/types/decision/untyped_value.h"

namespace qel::types {

// The members of one node other than "id" and "name", in the order the node reader met them
// (document order from text, key order from a held value). "type" is found wherever it stands
// and its errors come before any error of "content"; other members are ignored.
ContentRead<DecisionNodeKind> read_decision_node_kind(std::vector<UntypedMember>&& members);

ContentRead<InputNodeContent> read_input_node_content(UntypedValue&& value);
ContentRead<OutputNodeContent> read_output_node_content(UntypedValue&& value);
// Version 2 when the value reads as a FunctionContent, version 1 when it is a string; anything
// else fails with the one message of the untagged form, whatever the first attempt said.
ContentRead<FunctionNodeContent> read_function_node_content(UntypedValue&& value);
ContentRead<DecisionNodeContent> read_decision_node_content(UntypedValue&& value);
ContentRead<ExpressionNodeContent> read_expression_node_content(UntypedValue&& value);
ContentRead<CustomNodeContent> read_custom_node_content(UntypedValue&& value);

// An optional text: a string that is not blank, else none for a blank string or null.
ContentRead<std::optional<SharedString>> read_string_or_null(UntypedValue&& value);

// The schema of an input or output node. A string holds the schema as JSON text and is parsed
// here, once; text that does not parse gives no schema and no error. An object, array or boolean
// is taken as the schema itself, which is how the writer writes a schema: so a written document
// reads back with the same schema. Null and blank text give none.
ContentRead<std::optional<SharedJson>> read_schema_field(UntypedValue&& value);

// The transform attributes among the members a content reader did not take itself.
ContentRead<TransformAttributes> read_transform_attributes(std::vector<UntypedMember>&& members);

ContentRead<TransformExecutionMode> read_execution_mode(UntypedValue&& value);

}  // namespace qel::types
