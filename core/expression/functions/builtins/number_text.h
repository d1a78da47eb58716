#pragma once

// The number texts that `number` and `isNumeric` accept. Wider than the JSON number rule, because
// they read what people type: surrounding white space, a leading "+", digit-group underscores
// ("1_000"), a bare point on either side ("1." and ".5"), and an exponent.

#include <optional>
#include <string_view>

#include "core/types/decimal/decimal.h"

namespace qel::expression {

// Trims White_Space, then reads the plain form exactly (no rounding: more than 28 fraction
// digits, or digits reaching 2^96, are no number) and otherwise the scientific form (surplus
// fraction digits of the mantissa rounded on the first one dropped, exponents up to 28).
// Never a negative zero.
std::optional<types::Decimal> read_number_text(std::string_view text) noexcept;

}  // namespace qel::expression
