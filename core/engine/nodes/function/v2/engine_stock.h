#pragma once

// Fresh engines (a runtime and its full context, no JavaScript run in them) that each thread
// keeps made ahead for the evaluations it runs, up to function_engines_made_ahead. Taking one
// asks for the stock to be topped up by a task on the evaluation's executor, which runs when the
// thread has finished what was queued before it; an engine is handed out once and never comes
// back, so every evaluation starts with fresh globals. The stock of a thread is freed when the
// thread exits.

#include <asio/any_io_executor.hpp>
#include <cstddef>
#include <expected>

#include "core/js/function_engine.h"

namespace qel::engine {

// A made-ahead engine of the calling thread, else a new one.
std::expected<js::BareEngine, js::JsError> take_bare_engine(const asio::any_io_executor& executor);

// Engines the calling thread holds made ahead.
std::size_t engines_in_stock() noexcept;

}  // namespace qel::engine
