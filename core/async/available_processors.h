#pragma once

// How many threads a pool of the process should have: one per processor the process may run on.

#include <cstddef>

namespace qel::async {

// Processors this process may run on (its affinity mask), so that a process pinned to a few
// processors of a large machine gets as many threads as it has processors, not more. When the
// mask cannot be read (more processors than a cpu_set_t holds), the machine's count; 1 when the
// system tells neither.
std::size_t available_processors() noexcept;

}  // namespace qel::async
