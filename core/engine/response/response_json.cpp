#include "core/engine/response/response_json.h"

#include <vector>

#include "core/types/support/expected.h"
#include "core/types/variable/json_conversion.h"

namespace qel::engine {
namespace {

using types::JsonMember;
using types::JsonValue;

JsonValue object_of(std::vector<JsonMember> members) {
  return JsonValue(types::JsonObject(std::move(members)));
}

}  // namespace

JsonValue response_json(DecisionGraphResponse response, types::TraceMode mode) {
  std::vector<JsonMember> members;
  members.reserve(3);
  members.push_back({"performance", JsonValue(std::move(response.performance))});
  members.push_back({"result", types::variable_into_json(std::move(response.result))});
  if (response.trace) {
    members.push_back({"trace", types::serialize_by_trace_mode(mode, response.trace->to_variable())});
  }
  return object_of(std::move(members));
}

JsonValue error_json(EvaluationError error, types::TraceMode mode) {
  std::vector<JsonMember> members;
  std::visit(support::Overloaded{
                 [&](const EvaluationError::NodeError& failure) {
                   members.push_back({"nodeId", JsonValue(std::string(failure.node_id.view()))});
                   members.push_back({"source", JsonValue(failure.source.display())});
                   if (failure.trace) {
                     members.push_back({"trace", types::serialize_by_trace_mode(mode, *failure.trace)});
                   }
                   members.push_back({"type", JsonValue("NodeError")});
                 },
                 [&](const EvaluationError::DepthLimitExceeded&) {
                   members.push_back({"type", JsonValue("DepthLimitExceeded")});
                 },
                 [&](const EvaluationError::InvalidGraph& failure) {
                   members.push_back({"source", failure.source.to_json()});
                   members.push_back({"type", JsonValue("InvalidGraph")});
                 },
             },
             error.variant());
  return object_of(std::move(members));
}

}  // namespace qel::engine
