#pragma once

// The JSON a caller receives: the success JSON of a response and the failure JSON of an
// evaluation error. Both hold no dynamic values any more, so they can cross threads; their
// objects keep their keys in byte order, as every JSON value does.
//
//   success: {"performance": "12.0µs", "result": …, "trace": …}   (trace only when tracing)
//   failure: {"nodeId": …, "source": "<message>", "trace": …, "type": "NodeError"}
//            {"type": "DepthLimitExceeded"}
//            {"source": {"nodeCount": 0, "type": "invalidInputCount"}, "type": "InvalidGraph"}
//
// Traces are written in the evaluation's TraceMode.

#include "core/engine/response/evaluation_error.h"
#include "core/types/json/json_value.h"
#include "core/types/variable/trace_mode.h"

namespace qel::engine {

types::JsonValue response_json(DecisionGraphResponse response, types::TraceMode mode);
types::JsonValue error_json(EvaluationError error, types::TraceMode mode);

}  // namespace qel::engine
