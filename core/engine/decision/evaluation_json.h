#pragma once

// How an evaluation ends for its caller: the success JSON, or the failure JSON. Both are plain
// JSON values, safe to hand to another thread.

#include <expected>

#include "core/types/json/json_value.h"

namespace qel::engine {

using EvaluationJson = std::expected<types::JsonValue, types::JsonValue>;

}  // namespace qel::engine
