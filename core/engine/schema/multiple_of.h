#pragma once

// "multipleOf", checked on the numbers' exact texts. valijson divides doubles and takes any
// remainder below the double epsilon for none, so against a divisor such as 1e-300 every number
// passed, 1e-301 included.

#include <optional>

#include "core/engine/schema/number_reading.h"

namespace qel::engine::schema {

// Whether `value` is an integer multiple of the positive `divisor`, exactly. None when the
// divisor has more significant digits than the exact check holds (19, far beyond any real
// divisor); the caller then compares doubles.
std::optional<bool> is_exact_multiple(const DecimalParts& value, const DecimalParts& divisor);

// valijson's comparison, for divisors beyond the exact check.
bool is_nearly_multiple(double value, double divisor) noexcept;

}  // namespace qel::engine::schema
