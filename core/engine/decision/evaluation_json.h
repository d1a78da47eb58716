#pragma once

// How an evaluation ends for its caller: the success JSON, or the failure JSON. Both are plain
// JSON values, safe to hand to another thread.
//
// Or, for a caller that writes the success JSON out itself on the evaluation's thread, the
// response as the walk left it: the failure is already its JSON.

#include <expected>

#include "core/engine/response/evaluation_error.h"
#include "core/types/json/json_value.h"

namespace qel::engine {

using EvaluationJson = std::expected<types::JsonValue, types::JsonValue>;
using EvaluationResponse = std::expected<DecisionGraphResponse, types::JsonValue>;

}  // namespace qel::engine
