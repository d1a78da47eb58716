#include "core/engine/nodes/function/v2/engine_stock.h"

#include <asio/execution/context.hpp>
#include <asio/post.hpp>
#include <asio/query.hpp>
#include <memory>
#include <vector>

#include "core/types/limits.h"

namespace qel::engine {
namespace {

struct EngineStock {
  std::vector<js::BareEngine> engines;
  // Alive while a top-up task is queued (or its handler not yet destroyed, wherever that
  // happens), so that one task at a time is queued per thread and executor; a task queued on an
  // executor that no longer runs does not hold back those of the next.
  std::weak_ptr<void> top_up_queued;
  const void* queued_on = nullptr;
};

const void* execution_context_of(const asio::any_io_executor& executor) {
  return &asio::query(executor, asio::execution::context);
}

EngineStock& thread_stock() {
  thread_local EngineStock stock;
  return stock;
}

// Makes one engine, then queues itself again while the stock is short, so that an evaluation
// handed to the thread meanwhile waits for one engine at most.
void top_up(const asio::any_io_executor& executor) {
  EngineStock& stock = thread_stock();
  const void* context = execution_context_of(executor);
  if (stock.queued_on == context && !stock.top_up_queued.expired()) return;
  auto token = std::make_shared<char>();
  stock.top_up_queued = token;
  stock.queued_on = context;
  asio::post(executor, [executor, token = std::move(token)]() mutable {
    EngineStock& here = thread_stock();
    token.reset();
    if (here.engines.size() >= types::limits::function_engines_made_ahead) return;
    std::expected<js::BareEngine, js::JsError> made = js::create_bare_engine();
    if (!made) return;  // out of memory now: the next evaluation makes its own
    here.engines.push_back(std::move(*made));
    if (here.engines.size() < types::limits::function_engines_made_ahead) top_up(executor);
  });
}

}  // namespace

std::expected<js::BareEngine, js::JsError> take_bare_engine(const asio::any_io_executor& executor) {
  EngineStock& stock = thread_stock();
  top_up(executor);
  if (stock.engines.empty()) return js::create_bare_engine();
  js::BareEngine engine = std::move(stock.engines.back());
  stock.engines.pop_back();
  return engine;
}

std::size_t engines_in_stock() noexcept { return thread_stock().engines.size(); }

}  // namespace qel::engine
