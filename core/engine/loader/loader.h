#pragma once

// Loader: how the engine finds decision documents by key (for evaluation by key and for decision
// nodes). The embedding program implements it; the bindings' loader asks the caller's
// JavaScript function on the JavaScript thread.
//
// `load` is awaited on the evaluation's worker thread. An implementation that works elsewhere
// hands the work over and completes when the answer is back (a one-shot channel does exactly
// that); the worker runs other evaluations meanwhile. A loader is shared between threads, and
// several evaluations may call it at once. The document it gives out is only read, and may be
// handed to several evaluations at the same time.

#include <asio/awaitable.hpp>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "core/engine/loader/loader_error.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

using LoadResult = std::expected<std::shared_ptr<const types::DecisionContent>, LoaderError>;

class Loader {
 public:
  virtual ~Loader() = default;

  // Writes the implementation's debug name.
  virtual void debug(std::string& out) const = 0;

  // The key stays valid until the operation completes; keep a copy to hold it longer.
  virtual asio::awaitable<LoadResult> load(std::string_view key) = 0;
};

// The loader of an engine made without one: every load fails at once with the internal error
// "Loader is no-op".
class NoopLoader final : public Loader {
 public:
  void debug(std::string& out) const override;
  asio::awaitable<LoadResult> load(std::string_view key) override;
};

}  // namespace qel::engine
