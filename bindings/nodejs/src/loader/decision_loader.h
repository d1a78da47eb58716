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
//
// An evaluation by key that starts on the JavaScript thread loads there too (load_here), with
// no thread in between; bytes of a document not kept are then read where the evaluation runs.

#include <node_api.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "bindings/nodejs/src/engine/callback_handle.h"
#include "core/engine/loader/document_cache.h"
#include "core/engine/loader/loader.h"

namespace qel::bindings {

// What a load on the JavaScript thread gives: the load's outcome, or the bytes of a document
// not kept yet, for read_bytes on the thread that evaluates.
using LoadedHere = std::variant<engine::LoadResult, std::string>;
// With no environment when the loader's promise can no longer answer (the loader threw or gave
// no promise, or its promise was collected unsettled): the load then fails as a closed channel
// does on a worker.
using LoadedHereCallback = std::move_only_function<void(napi_env, LoadedHere)>;

class DecisionLoader final : public engine::Loader,
                             public std::enable_shared_from_this<DecisionLoader> {
 public:
  // Null when the engine was made without a loader.
  explicit DecisionLoader(std::shared_ptr<CallbackHandle> handle) noexcept
      : handle_(std::move(handle)) {}

  void debug(std::string& out) const override;
  asio::awaitable<engine::LoadResult> load(std::string_view key) override;

  // On the JavaScript thread: calls `loader`, the function the handle calls, with the key now,
  // and hands `done` what its promise settles with (on the JavaScript thread), or a load that
  // fails as `load` would (no loader, a disposed engine, a chain that cannot answer).
  void load_here(napi_env env, napi_value loader, std::string key, LoadedHereCallback done);
  // Any thread: the document of bytes a loader answered, as `load` reads them.
  engine::LoadResult read_bytes(std::string_view key, std::string_view bytes);
  // Any thread: the document kept for these bytes, or null; reads nothing.
  std::shared_ptr<const types::DecisionContent> kept_document(std::string_view bytes);

  // The handle's call step, on the JavaScript thread.
  static void call_loader(napi_env env, napi_value loader, void* context, void* data);

 private:
  std::shared_ptr<CallbackHandle> handle_;
  engine::DocumentCache documents_;
};

}  // namespace qel::bindings
