#include "bindings/nodejs/src/custom_node/custom_node_bridge.h"

#include <optional>
#include <utility>

#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/binding/js_string.h"
#include "bindings/nodejs/src/binding/js_to_json.h"
#include "bindings/nodejs/src/binding/promise_follower.h"
#include "bindings/nodejs/src/types/handler_request_class.h"
#include "core/async/oneshot.h"
#include "core/types/support/expected.h"
#include "core/types/variable/json_conversion.h"

namespace qel::bindings {
namespace {

// What the handler's promise settled with, made on the JavaScript thread.
struct HandlerResponse {
  types::JsonValue output;
  std::optional<types::JsonValue> trace_data;
};
using HandlerAnswer = std::expected<HandlerResponse, std::string>;
using AnswerSender = async::OneShotSender<HandlerAnswer>;

struct HandlerCall {
  std::unique_ptr<HandlerRequestNative> request;
  AnswerSender answer;
};

engine::NodeError node_failure(const types::SharedString& node_id, std::string message) {
  return engine::NodeError{node_id, engine::BoxedError::message(std::move(message)), std::nullopt};
}

// A conversion that failed on an exception (a getter or a proxy trap threw) names it by its
// string form, "Error: m", as a rejection would; it is reported, not thrown.
std::string conversion_failure(napi_env env, ErrorValue error) {
  napi_value exception = nullptr;
  if (error.status == napi_pending_exception &&
      napi_get_and_clear_last_exception(env, &exception) == napi_ok && exception != nullptr) {
    return string_form(env, exception);
  }
  clear_pending_exception(env);
  return std::move(error.message);
}

// A field of the answer: nothing when undefined; failures carry " on QelEngineHandlerResponse.x".
std::expected<std::optional<types::JsonValue>, std::string> answer_field(napi_env env,
                                                                        napi_value answer,
                                                                        const char* name) {
  const std::string place = std::string("QelEngineHandlerResponse.") + name;
  auto field = read_optional_property(env, answer, name);
  if (!field) {
    clear_pending_exception(env);  // reported as the node's message, not thrown
    return std::unexpected(with_field_suffix(std::move(field.error()), place).message);
  }
  if (!*field) return std::nullopt;
  auto converted = js_answer_to_json(env, **field);
  if (!converted) {
    return std::unexpected(conversion_failure(env, std::move(converted.error())) + " on " + place);
  }
  return std::move(*converted);
}

HandlerAnswer read_answer(napi_env env, napi_value answer) {
  QEL_ASSIGN_OR_RETURN(std::optional<types::JsonValue> output,
                       answer_field(env, answer, "output"));
  if (!output) return std::unexpected(std::string("Missing field `output`"));
  QEL_ASSIGN_OR_RETURN(std::optional<types::JsonValue> trace_data,
                       answer_field(env, answer, "traceData"));
  return HandlerResponse{std::move(*output), std::move(trace_data)};
}

PromiseReactions answer_reactions(AnswerSender answer) {
  auto shared = std::make_shared<AnswerSender>(std::move(answer));
  return PromiseReactions{
      [shared](napi_env env, napi_value value) { shared->send(read_answer(env, value)); },
      [shared](std::string reason) { shared->send(std::unexpected(std::move(reason))); },
  };
}

// A number the exact decimal type cannot hold (1e30) fails the node rather than change.
std::expected<types::Variable, std::string> answer_variable(types::JsonValue value,
                                                           std::string_view field) {
  auto variable = types::variable_from_json(std::move(value));
  if (!variable) {
    return std::unexpected("Failed to read the handler's " + std::string(field) + ": " +
                           std::string(types::json_conversion_error_text(variable.error())));
  }
  return std::move(*variable);
}

}  // namespace

void CustomNode::debug(std::string& out) const { out += "CustomNode"; }

asio::awaitable<engine::NodeResult> CustomNode::handle(engine::CustomNodeRequest request) {
  const types::SharedString node_id = request.node.id;
  if (!handle_) co_return std::unexpected(node_failure(node_id, "Custom function is undefined"));
  const std::shared_ptr<CallbackHandle> handle = handle_;
  auto native = std::make_unique<HandlerRequestNative>();
  native->id = std::string(request.node.id.view());
  native->name = std::string(request.node.name.view());
  native->kind = std::string(request.node.kind.view());
  native->config = request.node.config;
  native->input = types::variable_to_json(request.input);
  auto [sender, receiver] = async::make_oneshot<HandlerAnswer>();
  auto call = std::make_unique<HandlerCall>(HandlerCall{std::move(native), std::move(sender)});
  // Disposed, or the queue is closing: the message is empty.
  if (!handle->queue(call)) co_return std::unexpected(node_failure(node_id, ""));
  auto answer = co_await receiver.receive();
  if (!answer) {
    co_return std::unexpected(
        node_failure(node_id, std::string(async::channel_error_text(answer.error()))));
  }
  if (!*answer) co_return std::unexpected(node_failure(node_id, std::move(answer->error())));
  HandlerResponse& response = **answer;
  auto output = answer_variable(std::move(response.output), "output");
  if (!output) co_return std::unexpected(node_failure(node_id, std::move(output.error())));
  std::optional<types::Variable> trace_data;
  if (response.trace_data) {
    auto converted = answer_variable(std::move(*response.trace_data), "traceData");
    if (!converted) co_return std::unexpected(node_failure(node_id, std::move(converted.error())));
    trace_data = std::move(*converted);
  }
  co_return engine::NodeResponse{std::move(*output), std::move(trace_data)};
}

void CustomNode::call_handler(napi_env env, napi_value handler, void* /*context*/, void* data) {
  std::unique_ptr<HandlerCall> call(static_cast<HandlerCall*>(data));
  // At teardown the queue is emptied with no environment: dropping the call closes its channel.
  if (env == nullptr || handler == nullptr) return;
  try {
    auto request = new_handler_request_object(env, std::move(call->request));
    napi_value nothing = nullptr;
    napi_value returned = nullptr;
    if (!request || napi_get_undefined(env, &nothing) != napi_ok ||
        napi_call_function(env, nothing, handler, 1, &*request, &returned) != napi_ok ||
        !follow_promise(env, returned, answer_reactions(std::move(call->answer)))) {
      // A handler that threw or gave no promise: the node sees its channel closed.
      clear_pending_exception(env);
    }
  } catch (...) {
    clear_pending_exception(env);
  }
}

}  // namespace qel::bindings
