#include "core/engine/extensions/evaluation_budget.h"

namespace qel::engine {

std::string NodeRunLimitExceeded::display() const {
  return "Evaluation exceeded its limit of " +
         std::to_string(types::limits::max_evaluation_node_runs) +
         " node runs and decision loads";
}

}  // namespace qel::engine
