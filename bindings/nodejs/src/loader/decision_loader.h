#pragma once

// DecisionLoader: the engine's Loader when JavaScript gave a `loader` function. A load runs on
// whatever thread evaluates the graph; it queues the key to the JavaScript thread, where the
// loader is called and the promise it returns is followed, and resumes on its own executor when
// the settled answer comes back through a one-shot channel.
//
// The loader's promise may settle with undefined or null (no such decision), a Buffer of JSON
// text, or a QelDecisionContent (whose document is shared, not copied). A Buffer's bytes are
// copied on the JavaScript thread, since JavaScript may change them while the worker reads; the
// same bytes give the same document again (and so its plan), however often they are answered.

#include <memory>
#include <string>
#include <string_view>

#include "bindings/nodejs/src/engine/callback_handle.h"
#include "core/engine/loader/document_cache.h"
#include "core/engine/loader/loader.h"

namespace qel::bindings {

class DecisionLoader final : public engine::Loader {
 public:
  // Null when the engine was made without a loader.
  explicit DecisionLoader(std::shared_ptr<CallbackHandle> handle) noexcept
      : handle_(std::move(handle)) {}

  void debug(std::string& out) const override;
  asio::awaitable<engine::LoadResult> load(std::string_view key) override;

  // The handle's call step, on the JavaScript thread.
  static void call_loader(napi_env env, napi_value loader, void* context, void* data);

 private:
  std::shared_ptr<CallbackHandle> handle_;
  engine::DocumentCache documents_;
};

}  // namespace qel::bindings
