#pragma once

// About how many bytes of native memory a decision document holds, for the garbage collector of
// a JavaScript object that keeps the document alive: it cannot see this memory otherwise, and
// without the figure it lets thousands of dropped documents pile up. An estimate: every
// allocation is counted with its bookkeeping, and a part that several holders share is counted
// at each of them.

#include <cstddef>

#include "core/types/decision/decision_content.h"

namespace qel::types {

std::size_t approximate_native_bytes(const DecisionContent& content);

}  // namespace qel::types
