// The reports of access faults: a container met while it is being changed, and a counted object
// touched on a thread that did not make it. Both are faults of the calling code, never of input.

#include <cstdio>
#include <cstdlib>

#include "core/types/support/rc.h"
#include "core/types/support/shared_container.h"

namespace qel::types {

void report_container_access_fault(const char* what) noexcept {
  std::fprintf(stderr, "qel: internal fault: %s\n", what);
  std::abort();
}

namespace rc_detail {

void report_foreign_thread(const char* what) noexcept {
  std::fprintf(stderr, "qel: internal fault: %s on a thread other than the one that made it\n",
               what);
  std::abort();
}

#if QEL_OWNER_THREAD_CHECKS
thread_local std::size_t container_guards_held = 0;
#endif

}  // namespace rc_detail

}  // namespace qel::types
