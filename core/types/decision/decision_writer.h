#pragma once

// The compact, canonical JSON text of a decision document: records always as objects with every
// member in declaration order, kind tags as strings, absent optional texts as null, no unknown
// members and no whitespace. Reading the text back gives an equal document.

#include <string>

#include "core/types/decision/decision_content.h"

namespace qel::types {

// Never fails; one pass over the records, straight into the text.
std::string write_decision_content_json(const DecisionContent& content);
}  // namespace qel::types
