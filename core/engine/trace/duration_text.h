#pragma once

// The text of every "performance" value: one digit after the point and the largest unit that
// fits (s, ms, µs, ns), the digit rounded half up with a carry into the whole part while the unit
// stays: 2.3s, 1.2ms, 15.0µs, 850.0ns, 1000.0µs for 999.96 microseconds, 0.0ns for nothing.

#include <chrono>
#include <string>

namespace qel::engine {

std::string duration_text(std::chrono::nanoseconds elapsed);

}  // namespace qel::engine
