#pragma once

// What the function-node dispatch hands to the JavaScript function-node runtimes and takes back:
// the console output of version-2 scripts, their errors, and the trace data made of either
// version's logs.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/types/json/json_value.h"
#include "core/types/variable/variable.h"

namespace qel::engine {

// One console output of a version-2 script: each logged argument as JSON text, and when it came.
struct ConsoleLogEntry {
  std::vector<std::string> lines;
  std::uint64_t ms_since_run = 0;
};

// {"log": [{"lines": [...], "msSinceRun": n}, ...]}, in list order.
types::Variable console_logs_to_variable(const std::vector<ConsoleLogEntry>& entries);

// The source of a version-2 function node's errors.
class FunctionNodeError {
 public:
  // A message caught from the script.
  struct Caught {
    std::string message;
  };
  // A failure of the JavaScript engine.
  struct Runtime {
    std::string message;
  };

  FunctionNodeError(Caught caught) : variant_(std::move(caught)) {}     // NOLINT
  FunctionNodeError(Runtime runtime) : variant_(std::move(runtime)) {}  // NOLINT

  const std::variant<Caught, Runtime>& variant() const noexcept { return variant_; }

  // The message unchanged, either way.
  const std::string& display() const noexcept;
  // Caught("…") or Runtime("…").
  std::string debug() const;

 private:
  std::variant<Caught, Runtime> variant_;
};

// The trace slot of a version-1 run: the script's log items.
struct FunctionV1Logs {
  std::vector<types::JsonValue> items;
};

// The trace slot of a version-2 run: its console output.
struct FunctionV2Logs {
  std::vector<ConsoleLogEntry> entries;
};

// {"log": [item, ...]}.
types::Variable trace_data_to_variable(const FunctionV1Logs& logs);
// console_logs_to_variable of the entries.
types::Variable trace_data_to_variable(const FunctionV2Logs& logs);

}  // namespace qel::engine
