#pragma once

// Evaluates the parts of a parsed template against one context and puts the result together.

#include <expected>
#include <span>

#include "core/expression/isolate/isolate_error.h"
#include "core/template/parser.h"
#include "core/types/variable/variable.h"

namespace qel::templating {

// No part gives Null; a single part gives its text as a String, or its expression's value
// unchanged; more parts give one String of all their texts, where a String value contributes
// its characters and any other value its display text. Every expression sees the same context,
// through one isolate; the first failing expression ends the rendering.
std::expected<types::Variable, expression::IsolateError> interpret_template(
    std::span<const TemplatePart> parts, types::Variable context);

}  // namespace qel::templating
