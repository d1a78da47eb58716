#pragma once

// EvaluationBudget: what one evaluation may spend in all, its nested decisions and the
// evaluations its function code starts included: node runs and decision loads together, and the
// expression steps of all its decision-table cells together (limits.h). It goes with the
// evaluation's NodeExtensions, so it is used on the evaluation's one thread only.

#include <cstdint>
#include <string>

#include "core/types/limits.h"

namespace qel::engine {

// A node run or decision load past the evaluation's budget.
struct NodeRunLimitExceeded {
  // "Evaluation exceeded its limit of 100000 node runs and decision loads".
  std::string display() const;
};

class EvaluationBudget {
 public:
  EvaluationBudget() = default;
  EvaluationBudget(std::uint64_t node_runs, std::uint64_t table_steps) noexcept
      : node_runs_left_(node_runs), table_steps_left_(table_steps) {}

  // Takes one node run or decision load; false once none is left.
  bool take_node_run() noexcept {
    if (node_runs_left_ == 0) return false;
    --node_runs_left_;
    return true;
  }

  std::uint64_t table_steps_left() const noexcept { return table_steps_left_; }
  void spend_table_steps(std::uint64_t steps) noexcept {
    table_steps_left_ = steps < table_steps_left_ ? table_steps_left_ - steps : 0;
  }

 private:
  std::uint64_t node_runs_left_ = types::limits::max_evaluation_node_runs;
  std::uint64_t table_steps_left_ = types::limits::max_evaluation_table_steps;
};

}  // namespace qel::engine
