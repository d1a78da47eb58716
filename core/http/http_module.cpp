#include "core/http/http_module.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "core/js/js_kind.h"
#include "core/js/js_runtime.h"
#include "core/js/value_conversion.h"
#include "core/http/http_config_reader.h"
#include "core/http/request_building.h"
#include "core/http/sign_request.h"
#include "core/http/signing_pool.h"

namespace qel::http {

using js::JsError;
using js::JsValue;

namespace {

struct RequestFunction {
  const char* name;
  const char* method;
  int required;
  bool has_body;
};

// In the order they are declared, created and exported.
constexpr std::array<RequestFunction, 6> request_functions{{
    {"get", "GET", 1, false},
    {"head", "HEAD", 1, false},
    {"post", "POST", 2, true},
    {"patch", "PATCH", 2, true},
    {"put", "PUT", 2, true},
    {"delete", "DELETE", 1, false},
}};

struct ModuleState;

// Lets tasks that come back from other threads find the state, or learn that it is gone. Read
// and cleared only on the runtime's thread.
struct StateLink {
  ModuleState* state = nullptr;
};

// The promise functions of pending requests live in a plain object of the context (under the
// request's id), where the collector sees them: a cycle through a script's closures is then
// freed with the context. Native code keeps only the transfers, owned by an ArrayBuffer whose
// release ends them.
struct ModuleState {
  JSContext* context = nullptr;
  JSValue pending_functions = JS_UNDEFINED;  // not owned: the module's functions hold it
  std::shared_ptr<const HttpModuleHost> host;
  std::shared_ptr<StateLink> link = std::make_shared<StateLink>();
  std::unordered_map<std::uint64_t, std::unique_ptr<HttpClient::Transfer>> transfers;
  std::uint64_t next_id = 1;

  HttpClient& client() const { return host->client != nullptr ? *host->client : shared_http_client(); }

  ~ModuleState() { link->state = nullptr; }  // the transfers are cancelled as they go
};

void release_state(JSRuntime*, void* opaque, void*) {
  std::unique_ptr<ModuleState> state(static_cast<ModuleState*>(opaque));
}

ModuleState* state_of(JSContext* context, JSValue holder) {
  std::size_t size = 0;
  return reinterpret_cast<ModuleState*>(JS_GetArrayBuffer(context, &size, holder));
}

std::string id_key(std::uint64_t id) { return std::to_string(id); }

// Calls resolve or reject; a failure to settle is only reported on standard output.
void settle(ModuleState& state, std::uint64_t id, bool resolved, JSValue value) {
  JSContext* context = state.context;
  const auto entry = js::JsRuntime::enter(context);
  state.transfers.erase(id);
  state.host->request_settled();
  const std::string key = id_key(id);
  JsValue functions = JsValue::adopt(context, JS_GetPropertyStr(context, state.pending_functions, key.c_str()));
  const js::JsAtom atom(context, key);
  if (atom) JS_DeleteProperty(context, state.pending_functions, atom.get(), 0);
  JsValue settle_function = JsValue::adopt(
      context, JS_GetPropertyUint32(context, functions.get(), resolved ? 0 : 1));
  JsValue outcome = JsValue::adopt(
      context, JS_Call(context, settle_function.get(), JS_UNDEFINED, 1, &value));
  JS_FreeValue(context, value);
  if (outcome.is_exception()) {
    const std::string text = js::script_exception_error(context, JsError::thrown());
    std::fputs(("promise handle function returned error:" + text + "\n").c_str(), stdout);
  }
}

void reject_with_text(ModuleState& state, std::uint64_t id, std::string_view text) {
  js::throw_message(state.context, text);
  settle(state, id, false, js::take_exception(state.context).release());
}

void reject_with_pending(ModuleState& state, std::uint64_t id) {
  settle(state, id, false, js::take_exception(state.context).release());
}

// {data, headers, status} from the answer, in that property order.
void resolve_with_response(ModuleState& state, std::uint64_t id, const ReceivedResponse& response,
                           std::string_view method) {
  JSContext* context = state.context;
  const auto entry = js::JsRuntime::enter(context);
  auto headers = response_headers_to_js(context, response.headers);
  if (!headers) return reject_with_pending(state, id);
  auto body = response_body_value(response, method);
  if (!body) return reject_with_text(state, id, body.error());
  auto data = js::variable_to_js(context, *body);
  if (!data) return reject_with_pending(state, id);
  JsValue object = JsValue::adopt(context, JS_NewObject(context));
  if (object.is_exception() ||
      JS_SetPropertyStr(context, object.get(), "data", data->release()) < 0 ||
      JS_SetPropertyStr(context, object.get(), "headers", headers->release()) < 0 ||
      JS_SetPropertyStr(context, object.get(), "status", JS_NewInt32(context, response.status)) < 0) {
    return reject_with_pending(state, id);
  }
  settle(state, id, true, object.release());
}

// Runs on the runtime's thread when `link` still leads to the state.
template <class Task>
void post_back(const std::shared_ptr<const HttpModuleHost>& host, std::shared_ptr<StateLink> link,
               Task task) {
  host->post([link = std::move(link), task = std::move(task)]() mutable {
    if (link->state != nullptr) task(*link->state);
  });
}

void send(ModuleState& state, std::uint64_t id, HttpRequest request) {
  std::string method = request.method;
  state.transfers[id] = state.client().start(
      std::move(request), [host = state.host, link = state.link, id, method](TransferOutcome outcome) {
        post_back(host, link, [id, method, outcome = std::move(outcome)](ModuleState& state) {
          if (!outcome) return reject_with_text(state, id, outcome.error().text);
          resolve_with_response(state, id, *outcome, method);
        });
      });
}

JSValue call_request_function(JSContext* context, JSValue, int argc, JSValue* argv, int magic,
                              JSValue* data) {
  const RequestFunction& function = request_functions[static_cast<std::size_t>(magic)];
  ModuleState* state = state_of(context, data[0]);
  if (state == nullptr) return JS_EXCEPTION;
  if (argc < function.required) {
    return JS_ThrowTypeError(context, "Error calling function with %d argument(s) while %d where expected",
                             argc, function.required);
  }
  if (!JS_IsString(argv[0])) {
    auto kind = js::js_kind_of(context, argv[0]);
    if (!kind) return JS_EXCEPTION;
    return JS_ThrowTypeError(context, "Error converting from js '%s' into type 'string'",
                             std::string(js::js_kind_name(*kind)).c_str());
  }
  auto url = js::js_string_text(context, argv[0]);
  if (!url) return JS_EXCEPTION;
  std::optional<types::Variable> body;
  if (function.has_body) {
    auto converted = js::js_to_variable(context, argv[1]);
    if (!converted) {
      if (!converted.error().is_thrown() && !JS_HasException(context)) {
        js::rethrow_conversion_error(context, converted.error());
      }
      return JS_EXCEPTION;
    }
    body = std::move(*converted);
  }
  std::optional<HttpConfig> config;
  const int config_index = function.has_body ? 2 : 1;
  if (argc > config_index) {
    auto read = read_http_config(context, argv[config_index]);
    if (!read) {
      js::throw_message(context, read.error().text);
      return JS_EXCEPTION;
    }
    config = std::move(*read);
  }

  JSValue functions[2];
  JsValue promise = JsValue::adopt(context, JS_NewPromiseCapability(context, functions));
  if (promise.is_exception()) return JS_EXCEPTION;
  JsValue resolve = JsValue::adopt(context, functions[0]);
  JsValue reject = JsValue::adopt(context, functions[1]);
  const std::uint64_t id = state->next_id++;
  JsValue pair = JsValue::adopt(context, JS_NewArray(context));
  // Each set takes its value, whether it succeeds or not.
  if (pair.is_exception() || JS_SetPropertyUint32(context, pair.get(), 0, resolve.release()) < 0 ||
      JS_SetPropertyUint32(context, pair.get(), 1, reject.release()) < 0 ||
      JS_SetPropertyStr(context, state->pending_functions, id_key(id).c_str(), pair.release()) < 0) {
    return JS_EXCEPTION;
  }
  state->host->request_started();

  auto prepared = prepare_request(config, *url, body, function.method, state->host->http_auth_enabled());
  if (!prepared) {
    reject_with_text(*state, id, prepared.error());
    return promise.release();
  }
  if (!prepared->signing) {
    send(*state, id, std::move(prepared->request));
    return promise.release();
  }
  // Asking a credential provider may block on files and endpoints: not on this thread.
  signing_pool().post([host = state->host, link = state->link, id, auth = std::move(*prepared->signing),
                       request = std::move(prepared->request)]() mutable {
    auto signed_request = sign_request(auth, std::move(request));
    post_back(host, link, [id, signed_request = std::move(signed_request)](ModuleState& state) mutable {
      if (!signed_request) return reject_with_text(state, id, signed_request.error());
      send(state, id, std::move(*signed_request));
    });
  });
  return promise.release();
}

std::expected<std::vector<js::NativeExport>, JsError> make_exports(
    JSContext* context, std::shared_ptr<const HttpModuleHost> host) {
  JsValue pending = JsValue::adopt(context, JS_NewObject(context));
  if (pending.is_exception()) return std::unexpected(JsError::thrown());
  auto owned = std::make_unique<ModuleState>();
  owned->context = context;
  owned->pending_functions = pending.get();
  owned->host = std::move(host);
  owned->link->state = owned.get();
  ModuleState* state = owned.get();
  JsValue holder = JsValue::adopt(
      context, JS_NewArrayBuffer(context, reinterpret_cast<std::uint8_t*>(state), 0, release_state,
                                 state, false));
  if (holder.is_exception()) return std::unexpected(JsError::thrown());
  owned.release();  // the ArrayBuffer owns it now

  JsValue object = JsValue::adopt(context, JS_NewObject(context));
  if (object.is_exception()) return std::unexpected(JsError::thrown());
  std::vector<js::NativeExport> exports;
  for (std::size_t i = 0; i < request_functions.size(); ++i) {
    JSValue data[2] = {holder.get(), pending.get()};
    JsValue function = JsValue::adopt(
        context, JS_NewCFunctionData(context, call_request_function, request_functions[i].required,
                                     static_cast<int>(i), 2, data));
    if (function.is_exception()) return std::unexpected(JsError::thrown());
    if (JS_SetPropertyStr(context, object.get(), request_functions[i].name,
                          JS_DupValue(context, function.get())) < 0) {
      return std::unexpected(JsError::thrown());
    }
    exports.push_back({request_functions[i].name, std::move(function)});
  }
  exports.push_back({"default", std::move(object)});
  return exports;
}

}  // namespace

js::NativeModule http_native_module(std::shared_ptr<const HttpModuleHost> host) {
  return {"http", [host = std::move(host)](JSContext* context, std::string name)
                      -> std::expected<JSModuleDef*, JsError> {
            js::JsContext* owner = js::JsContext::of(context);
            if (owner == nullptr) return std::unexpected(JsError::loading(name));
            auto exports = make_exports(context, host);
            if (!exports) return std::unexpected(exports.error());
            return owner->new_native_module(name, std::move(*exports));
          }};
}

}  // namespace qel::http
