#pragma once

// What a caller passes with each evaluation.

#include <cstdint>
#include <stop_token>

#include "core/types/variable/trace_mode.h"

namespace qel::engine {

using types::TraceMode;

struct EvaluationOptions {
  // Any mode but None makes the evaluation trace; the mode is the form the trace is written in.
  TraceMode trace = TraceMode::None;
  // How deep decisions may nest: the top level is level 0 and runs only when 0 < max_depth.
  std::uint8_t max_depth = 5;
  // A stop requested here (its caller went away) ends the evaluation at its next node, and the
  // JavaScript of its function nodes at their next interrupt check.
  std::stop_token stop = {};
};

}  // namespace qel::engine
