#pragma once

// Evaluates the parts of a parsed template against one context and puts the result together.

#include <expected>
#include <functional>
#include <span>
#include <string_view>

#include "core/expression/isolate/isolate.h"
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

// How an expression part is run against the isolate's environment: by default its source is
// compiled afresh; a caller that keeps compiled sources runs its kept Program instead, with the
// same value or error.
using PartRunner = std::function<std::expected<types::Variable, expression::IsolateError>(
    expression::Isolate& isolate, std::string_view source)>;

// The same with an isolate whose environment the caller has set.
std::expected<types::Variable, expression::IsolateError> interpret_template(
    std::span<const TemplatePart> parts, expression::Isolate& isolate, const PartRunner& run_part);

}  // namespace qel::templating
