#pragma once

// How the machine orders and compares dates: by instant only, the zone playing no part; every
// invalid date lies below every valid one, and two invalid dates are equal.

#include <compare>

#include "core/expression/vm/date/vm_date.h"

namespace qel::expression {

std::strong_ordering date_order(const VmDate& a, const VmDate& b) noexcept;

}  // namespace qel::expression
