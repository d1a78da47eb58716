#pragma once

// Evaluations run to their end on the JavaScript thread, for decisions whose nodes never wait
// (binding/inline_runs.h says when the thread is free for one). Such an evaluation never
// suspends: every node it runs answers at once, so it completes inside the call that starts it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <optional>

#include "core/engine/decision/evaluation_json.h"
#include "core/engine/plan/decision_plan.h"

namespace qel::bindings {

// The plan cannot wait and has not taken long on this thread before.
bool may_evaluate_inline(const engine::DecisionPlan& plan) noexcept;

struct InlineOutcome {
  // Nothing when the evaluation threw (out of memory).
  std::optional<engine::EvaluationResponse> outcome;
  std::chrono::nanoseconds took;
};

// Runs the evaluation of `plan` here; one that took longer than the thread may be held marks the
// plan (DecisionPlan::note_inline_time), so that later ones go to the workers.
InlineOutcome evaluate_inline(const engine::DecisionPlan& plan,
                              asio::awaitable<engine::EvaluationResponse> evaluation);

}  // namespace qel::bindings
