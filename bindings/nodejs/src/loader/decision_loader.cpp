#include "bindings/nodejs/src/loader/decision_loader.h"

#include <utility>
#include <variant>

#include "bindings/nodejs/src/binding/argument_kinds.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/content/decision_content_class.h"
#include "bindings/nodejs/src/loader/promise_follower.h"
#include "core/async/oneshot.h"
#include "core/types/decision/decision_reader.h"

namespace qel::bindings {
namespace {

// What the loader's promise settled with, made on the JavaScript thread; only thread-safe data.
struct NotFound {};
struct Failure {
  std::string message;
};
using LoaderAnswer =
    std::variant<NotFound, std::string, std::shared_ptr<const types::DecisionContent>, Failure>;

using AnswerSender = async::OneShotSender<LoaderAnswer>;

struct LoaderCall {
  std::string key;
  AnswerSender answer;
};

engine::LoaderError internal_error(std::string_view key, std::string source) {
  return engine::LoaderError::internal(std::string(key),
                                       engine::BoxedError::message(std::move(source)));
}

LoaderAnswer read_resolved_value(napi_env env, napi_value value) {
  napi_valuetype type = napi_undefined;
  if (napi_typeof(env, value, &type) != napi_ok) return Failure{};
  if (type == napi_undefined || type == napi_null) return NotFound{};
  bool is_buffer = false;
  if (napi_is_buffer(env, value, &is_buffer) == napi_ok && is_buffer) {
    void* data = nullptr;
    std::size_t length = 0;
    if (napi_get_buffer_info(env, value, &data, &length) != napi_ok) return Failure{};
    return std::string(static_cast<const char*>(data), length);
  }
  if (check_decision_content_instance(env, value)) {
    if (auto native = unwrap_decision_content(env, value)) return (*native)->content;
  }
  clear_pending_exception(env);
  return Failure{either_kind_error({buffer_type_name, "QelDecisionContent"}).message};
}

// One sender, answered by whichever reaction runs.
PromiseReactions answer_reactions(AnswerSender answer) {
  auto shared = std::make_shared<AnswerSender>(std::move(answer));
  return PromiseReactions{
      [shared](napi_env env, napi_value value) { shared->send(read_resolved_value(env, value)); },
      [shared](std::string reason) { shared->send(Failure{std::move(reason)}); },
  };
}

}  // namespace

void DecisionLoader::debug(std::string& out) const { out += "DecisionLoader"; }

asio::awaitable<engine::LoadResult> DecisionLoader::load(std::string_view key) {
  if (!handle_) co_return std::unexpected(internal_error(key, "Loader is undefined"));
  const std::shared_ptr<CallbackHandle> handle = handle_;
  auto [sender, receiver] = async::make_oneshot<LoaderAnswer>();
  auto call = std::make_unique<LoaderCall>(LoaderCall{std::string(key), std::move(sender)});
  // Disposed, or the queue is closing: the source text is empty.
  if (!handle->queue(call)) co_return std::unexpected(internal_error(key, ""));
  auto answer = co_await receiver.receive();
  if (!answer) {
    co_return std::unexpected(
        internal_error(key, std::string(async::channel_error_text(answer.error()))));
  }
  co_return std::visit(
      [&](auto&& settled) -> engine::LoadResult {
        using Settled = std::decay_t<decltype(settled)>;
        if constexpr (std::is_same_v<Settled, NotFound>) {
          return std::unexpected(engine::LoaderError::not_found(std::string(key)));
        } else if constexpr (std::is_same_v<Settled, std::string>) {
          auto read = documents_.read(settled);
          if (!read) return std::unexpected(internal_error(key, read.error().display()));
          return std::move(*read);
        } else if constexpr (std::is_same_v<Settled, Failure>) {
          return std::unexpected(internal_error(key, std::move(settled.message)));
        } else {
          return std::move(settled);
        }
      },
      std::move(*answer));
}

void DecisionLoader::call_loader(napi_env env, napi_value loader, void* /*context*/, void* data) {
  std::unique_ptr<LoaderCall> call(static_cast<LoaderCall*>(data));
  // At teardown the queue is emptied with no environment: dropping the call closes its channel.
  if (env == nullptr || loader == nullptr) return;
  try {
    napi_value key = nullptr;
    napi_value nothing = nullptr;
    napi_value returned = nullptr;
    if (napi_create_string_utf8(env, call->key.data(), call->key.size(), &key) != napi_ok ||
        napi_get_undefined(env, &nothing) != napi_ok ||
        napi_call_function(env, nothing, loader, 1, &key, &returned) != napi_ok ||
        !follow_promise(env, returned, answer_reactions(std::move(call->answer)))) {
      // A loader that threw or gave no promise: the call is dropped and the load sees its
      // channel closed; the exception goes no further.
      clear_pending_exception(env);
    }
  } catch (...) {
    clear_pending_exception(env);
  }
}

}  // namespace qel::bindings
