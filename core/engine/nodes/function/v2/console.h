#pragma once

// The global `console` of version-2 function code: a native class whose instances hold the
// entries `log` records while the evaluation traces, and `sleep`, a promise settled on the
// runtime's timer. A fresh console is installed before every handler call, so the entries read
// back are those of that call only.

#include <quickjs.h>

#include <expected>
#include <vector>

#include "core/engine/nodes/function/function_node_records.h"
#include "core/js/js_error.h"
#include "core/engine/nodes/function/v2/function_runtime.h"

namespace qel::engine {

// Registers the class `Console` (prototype methods new, log, sleep) in the runtime and the
// context, once per runtime.
std::expected<JSClassID, js::JsError> register_console_class(JSRuntime* runtime,
                                                                  JSContext* context);

// The console installer: a new console (no entries, started now) as the global "console".
std::expected<void, FunctionError> install_console(FunctionRuntime& runtime, bool repeat);

// A copy of the entries of the global console; a global that is no console is the conversion
// error into 'Console'.
std::expected<std::vector<ConsoleLogEntry>, js::JsError> console_snapshot(
    FunctionRuntime& runtime);

// Whole milliseconds from `start` to `now`; 0 when `now` lies before it.
std::uint64_t whole_millis_since(std::chrono::steady_clock::time_point start,
                                 std::chrono::steady_clock::time_point now) noexcept;

}  // namespace qel::engine
