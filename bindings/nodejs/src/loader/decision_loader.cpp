#include "bindings/nodejs/src/loader/decision_loader.h"

#include <utility>
#include <variant>

#include "bindings/nodejs/src/binding/argument_kinds.h"
#include "bindings/nodejs/src/binding/js_property.h"
#include "bindings/nodejs/src/content/decision_content_class.h"
#include "bindings/nodejs/src/binding/promise_follower.h"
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

engine::LoadResult closed_channel_error(std::string_view key) {
  return std::unexpected(
      internal_error(key, std::string(async::channel_error_text(async::ChannelError::Closed))));
}

// One sender, answered by whichever reaction runs.
PromiseReactions answer_reactions(AnswerSender answer) {
  auto shared = std::make_shared<AnswerSender>(std::move(answer));
  return PromiseReactions{
      [shared](napi_env env, napi_value value) { shared->send(read_resolved_value(env, value)); },
      [shared](std::string reason) { shared->send(Failure{std::move(reason)}); },
  };
}

engine::LoadResult answered(DecisionLoader& loader, std::string_view key, LoaderAnswer answer) {
  return std::visit(
      [&](auto&& settled) -> engine::LoadResult {
        using Settled = std::decay_t<decltype(settled)>;
        if constexpr (std::is_same_v<Settled, NotFound>) {
          return std::unexpected(engine::LoaderError::not_found(std::string(key)));
        } else if constexpr (std::is_same_v<Settled, std::string>) {
          return loader.read_bytes(key, settled);
        } else if constexpr (std::is_same_v<Settled, Failure>) {
          return std::unexpected(internal_error(key, std::move(settled.message)));
        } else {
          return std::move(settled);
        }
      },
      std::move(answer));
}


// What the loader's promise settled with, read on the JavaScript thread: a Buffer whose document
// is kept is found without copying its bytes; other bytes are copied for the evaluating thread.
LoadedHere read_resolved_here(DecisionLoader& loader, std::string_view key, napi_env env,
                              napi_value value) {
  bool is_buffer = false;
  if (napi_is_buffer(env, value, &is_buffer) == napi_ok && is_buffer) {
    void* data = nullptr;
    std::size_t length = 0;
    if (napi_get_buffer_info(env, value, &data, &length) != napi_ok) {
      return answered(loader, key, Failure{});
    }
    const std::string_view bytes(static_cast<const char*>(data), length);
    if (auto kept = loader.kept_document(bytes)) return engine::LoadResult(std::move(kept));
    return std::string(bytes);
  }
  return answered(loader, key, read_resolved_value(env, value));
}

// A load on the JavaScript thread, answered once: by a reaction of the loader's promise, or with
// a closed channel when it is dropped unanswered.
class HereLoad {
 public:
  HereLoad(napi_env env, std::shared_ptr<DecisionLoader> loader, std::string key,
           LoadedHereCallback done)
      : env_(env), loader_(std::move(loader)), key_(std::move(key)), done_(std::move(done)) {}
  HereLoad(const HereLoad&) = delete;
  HereLoad& operator=(const HereLoad&) = delete;
  ~HereLoad() {
    if (done_) done_(nullptr, closed_channel_error(key_));
  }

  DecisionLoader& loader() const noexcept { return *loader_; }
  const std::string& key() const noexcept { return key_; }

  void answer(LoadedHere loaded) {
    if (done_) std::exchange(done_, nullptr)(env_, std::move(loaded));
  }

 private:
  napi_env env_;
  std::shared_ptr<DecisionLoader> loader_;
  std::string key_;
  LoadedHereCallback done_;
};

}  // namespace

void DecisionLoader::debug(std::string& out) const { out += "DecisionLoader"; }

engine::LoadResult DecisionLoader::read_bytes(std::string_view key, std::string_view bytes) {
  auto read = documents_.read(bytes);
  if (!read) return std::unexpected(internal_error(key, read.error().display()));
  return std::move(*read);
}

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
  co_return answered(*this, key, std::move(*answer));
}

std::shared_ptr<const types::DecisionContent> DecisionLoader::kept_document(
    std::string_view bytes) {
  return documents_.find(bytes);
}

void DecisionLoader::load_here(napi_env env, napi_value loader, std::string key,
                               LoadedHereCallback done) {
  auto load = std::make_shared<HereLoad>(env, shared_from_this(), std::move(key), std::move(done));
  if (!handle_) {
    return load->answer(std::unexpected(internal_error(load->key(), "Loader is undefined")));
  }
  // As a worker's call would be refused: the source text is empty.
  if (handle_->aborted() || loader == nullptr) {
    return load->answer(std::unexpected(internal_error(load->key(), "")));
  }
  napi_value key_value = nullptr;
  napi_value nothing = nullptr;
  napi_value returned = nullptr;
  PromiseReactions reactions{
      [load](napi_env reacting, napi_value value) {
        load->answer(read_resolved_here(load->loader(), load->key(), reacting, value));
      },
      [load](std::string reason) {
        load->answer(std::unexpected(internal_error(load->key(), std::move(reason))));
      },
  };
  if (napi_create_string_utf8(env, load->key().data(), load->key().size(), &key_value) != napi_ok ||
      napi_get_undefined(env, &nothing) != napi_ok ||
      napi_call_function(env, nothing, loader, 1, &key_value, &returned) != napi_ok ||
      !follow_promise(env, returned, std::move(reactions))) {
    // As on a worker: a loader that threw or gave no promise closes the load's channel, and the
    // exception goes no further.
    clear_pending_exception(env);
    load->answer(closed_channel_error(load->key()));
  }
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
