#pragma once

// CustomNodeAdapter: how the engine hands custom nodes to the embedding program, which does
// their work (the bindings' adapter calls the caller's JavaScript handler on the JavaScript
// thread). `handle` is awaited on the evaluation's worker thread; an adapter is shared between
// threads and may be called by several evaluations at once.
//
// The request shares everything it holds. Its node texts and config are atomically shared and
// may go anywhere; its input is a Variable of the worker thread, so an adapter that works on
// another thread converts it (to JSON) before handing it over. Whatever the adapter answers is
// the node's result, unchanged: a NodeError must carry the request node's id.

#include <asio/awaitable.hpp>
#include <string>

#include "core/engine/nodes/node_result.h"
#include "core/types/decision/shared.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

struct CustomNodeRequest {
  struct Node {
    types::SharedString id;
    types::SharedString name;
    types::SharedString kind;  // the content's kind, as written
    types::SharedJson config;  // the content's config, any JSON shape
  };

  // The node's input as the walk gave it, "$nodes" included when the walk adds it.
  types::Variable input;
  Node node;
};

class CustomNodeAdapter {
 public:
  virtual ~CustomNodeAdapter() = default;

  // Writes the implementation's debug name.
  virtual void debug(std::string& out) const = 0;

  virtual asio::awaitable<NodeResult> handle(CustomNodeRequest request) = 0;
};

// The adapter of an engine made without one: every custom node fails with "Custom node handler
// not provided".
class NoopCustomNode final : public CustomNodeAdapter {
 public:
  void debug(std::string& out) const override;
  asio::awaitable<NodeResult> handle(CustomNodeRequest request) override;
};

}  // namespace qel::engine
