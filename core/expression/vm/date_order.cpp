#include "core/expression/vm/date_order.h"

namespace qel::expression {

std::strong_ordering date_order(const VmDate& a, const VmDate& b) noexcept {
  const ValidDate* left = a.valid();
  const ValidDate* right = b.valid();
  if (left == nullptr || right == nullptr) {
    return (left != nullptr) <=> (right != nullptr);
  }
  return left->instant <=> right->instant;
}

}  // namespace qel::expression
