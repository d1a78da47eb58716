#pragma once

// The native module "http" of version-2 function code: get, head, post, patch, put and delete,
// each answering a promise of {data, headers, status}.
//
// A request runs off the JavaScript thread (signing may block on credential endpoints, the
// transfer runs on the client's I/O thread) and comes back through the host's `post`, which must
// run what it is given on the runtime's thread while the runtime runs. Only texts and bytes cross
// threads; the promise's functions stay on the runtime's thread, and requests still pending when
// the context goes are cancelled.

#include <functional>
#include <memory>

#include "core/js/module_registry.h"
#include "core/http/http_client.h"

namespace qel::http {

struct HttpModuleHost {
  // Runs the task on the runtime's thread; callable from any thread. Tasks still queued when the
  // runtime is released may be dropped unrun.
  std::function<void(std::function<void()>)> post;
  // Told on the runtime's thread when a request's promise is made and when it is settled, so
  // that a runtime waiting for a promise knows a request may still settle it.
  std::function<void()> request_started = [] {};
  std::function<void()> request_settled = [] {};
  // The engine configuration's httpAuth, read once per request.
  std::function<bool()> http_auth_enabled = [] { return true; };
  // shared_http_client() when none is given.
  HttpClient* client = nullptr;
};

// The module for a module registry (new_module_registry({http_native_module(host), ...})).
js::NativeModule http_native_module(std::shared_ptr<const HttpModuleHost> host);

}  // namespace qel::http
