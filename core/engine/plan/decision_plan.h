#pragma once

// DecisionPlan: everything an evaluation derives from the document alone — the graph's node and
// edge sets, why they could not be built or do not validate, every node's compiled texts and
// the compiled JSON-Schema validators. It is made once per document, on first use, and kept
// with the document (`DecisionContent::plan`), so a kept decision, an evaluation by key, a
// decision node and a nested evaluation from function code share one plan whenever they meet
// the same document, on every thread at once. It never changes once made, but for the compiled
// texts and validators, which fill in under their own guards as nodes first run. The walk keeps
// its own working state (see DecisionGraph); nothing of an evaluation is written here.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>

#include "core/engine/compiled/compiled_decision.h"
#include "core/engine/graph/graph_sets.h"
#include "core/engine/graph/graph_validation_error.h"
#include "core/types/decision/decision_content.h"

namespace qel::engine {

class ValidatorCache;

class DecisionPlan {
 public:
  // Use `plan_of`; public for the document's slot only.
  explicit DecisionPlan(const types::DecisionContent& content);
  DecisionPlan(const DecisionPlan&) = delete;
  DecisionPlan& operator=(const DecisionPlan&) = delete;
  ~DecisionPlan();

  const types::DecisionContent& content() const noexcept { return content_; }
  // The sets as built, or MissingNode: the first edge that names no node.
  const std::expected<GraphSets, GraphValidationError>& graph_sets() const noexcept {
    return sets_;
  }
  // The built sets' validation: InvalidInputCount or CyclicGraph (nothing when they were not built).
  const std::expected<void, GraphValidationError>& validation() const noexcept {
    return validation_;
  }
  const CompiledDecision& compiled() const noexcept { return compiled_; }
  const std::shared_ptr<ValidatorCache>& validator_cache() const noexcept {
    return validator_cache_;
  }

  // Whether an evaluation may wait for another thread: the document has a function node (run by
  // a JavaScript runtime of the workers), a decision node (loaded through the loader) or a custom
  // node (answered by the caller's handler). Evaluations of any other document finish on the
  // thread that starts them without ever suspending.
  bool may_wait() const noexcept { return may_wait_; }

  // Set once evaluations on the caller's thread took longer than they may hold that thread
  // (limits::max_inline_evaluation_micros) twice in a row, since one alone may have been
  // preempted; any thread. The first evaluation there is let off: it compiles every text it
  // meets.
  bool ran_long() const noexcept { return ran_long_.load(std::memory_order_relaxed); }
  void note_inline_time(std::chrono::nanoseconds took) const noexcept;

 private:
  const types::DecisionContent& content_;  // owns this plan
  std::expected<GraphSets, GraphValidationError> sets_;
  std::expected<void, GraphValidationError> validation_;
  CompiledDecision compiled_;
  std::shared_ptr<ValidatorCache> validator_cache_;
  bool may_wait_;
  mutable std::atomic<bool> ran_inline_{false};
  mutable std::atomic<std::uint8_t> long_runs_in_a_row_{0};
  mutable std::atomic<bool> ran_long_{false};
};

// The document's plan, made by the first caller. The pointer shares ownership of the document,
// which owns the plan. A null document is planned as an empty one.
std::shared_ptr<const DecisionPlan> plan_of(const std::shared_ptr<const types::DecisionContent>& content);

// The node's compiled texts, sharing ownership of the plan. Null past the document's nodes.
std::shared_ptr<const CompiledNode> compiled_node(const std::shared_ptr<const DecisionPlan>& plan,
                                                  NodeIndex index);

}  // namespace qel::engine
