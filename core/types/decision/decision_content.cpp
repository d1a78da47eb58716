#include "core/types/decision/decision_content.h"

#include <algorithm>

namespace qel::types {

namespace {

template <class T>
bool same_records(const std::vector<std::shared_ptr<const T>>& a,
                  const std::vector<std::shared_ptr<const T>>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::shared_ptr<const T>& x, const std::shared_ptr<const T>& y) {
                      return x == y || (x && y && *x == *y);
                    });
}

}  // namespace

bool operator==(const DecisionContent& a, const DecisionContent& b) {
  return same_records(a.nodes, b.nodes) && same_records(a.edges, b.edges);
}

}  // namespace qel::types
