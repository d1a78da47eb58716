#pragma once

// A Node-API handle scope for the duration of one C++ scope, so that long conversions release
// the handles they made for each container as they go.

#include <node_api.h>

namespace qel::bindings {

class HandleScope {
 public:
  explicit HandleScope(napi_env env) noexcept : env_(env) {
    if (napi_open_handle_scope(env_, &scope_) != napi_ok) scope_ = nullptr;
  }
  HandleScope(const HandleScope&) = delete;
  HandleScope& operator=(const HandleScope&) = delete;
  ~HandleScope() {
    if (scope_ != nullptr) napi_close_handle_scope(env_, scope_);
  }

 private:
  napi_env env_;
  napi_handle_scope scope_ = nullptr;
};

}  // namespace qel::bindings
