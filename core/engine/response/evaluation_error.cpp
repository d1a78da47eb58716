#include "core/engine/response/evaluation_error.h"

#include "core/types/support/expected.h"

namespace qel::engine {

std::string EvaluationError::display() const {
  return std::visit(support::Overloaded{
                        [](const NodeError& error) { return error.source.display(); },
                        [](const DepthLimitExceeded&) {
                          return std::string("Depth limit exceeded");
                        },
                        [](const InvalidGraph&) { return std::string("Invalid graph"); },
                    },
                    variant_);
}

}  // namespace qel::engine
