#pragma once

// The compact, canonical JSON text of a decision document: records always as objects with every
// member in declaration order, kind tags as strings, absent optional texts as null, no unknown
// members and no whitespace. Reading the text back gives an equal document.

#include <optional>
#include <string>

#include "core/types/decision/decision_content.h"
#include "core/types/decision/node_content.h"

namespace qel::types {

// Never fails; one pass over the records, straight into the text.
std::string write_decision_content_json(const DecisionContent& content);

// The member "schema" of an input or output content. An object, array or boolean schema is
// written as itself; none as null. A schema of any other kind (null, a number, a string) is
// written as its JSON text inside a string, the form the reader parses, because written as
// itself it would read back as no schema or not at all.
void write_schema_field(std::string& out, const std::optional<SharedJson>& schema);

// The four transform members, "inputField", "outputPath", "executionMode" and "passThrough",
// separated by commas, without a comma before the first: the caller writes the one that
// separates them from the content's own members.
void write_transform_attributes(std::string& out, const TransformAttributes& attributes);

}  // namespace qel::types
