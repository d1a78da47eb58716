#include <cstdio>
#include <cstdlib>

#include "core/types/support/shared_container.h"

namespace qel::types {

void report_container_access_fault(const char* what) noexcept {
  std::fprintf(stderr, "qel: internal fault: %s\n", what);
  std::abort();
}

}  // namespace qel::types
