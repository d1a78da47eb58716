#pragma once

// How numbers become positions and counts in the machine.

#include <cstdint>
#include <optional>

#include "core/types/decimal/decimal.h"

namespace qel::expression {

// Positions: the fraction dropped toward zero; none for every number with a minus sign (also
// −0.5 and a negative zero) and for integer parts beyond 64 bits.
inline std::optional<std::uint64_t> number_to_index(const types::Decimal& number) noexcept {
  return number.to_uint64();
}

// Counts: rounded half to even (2.5 gives 2); none when negative or beyond 64 bits. Rounding to
// zero never leaves a sign (−0.4 gives 0), but a negative zero given as such stays negative.
inline std::optional<std::uint64_t> number_to_count(const types::Decimal& number) noexcept {
  return number.rounded(0, types::RoundingMode::HalfEven).to_uint64();
}

// Interval ends: the fraction dropped toward zero; none beyond the signed 64-bit range.
inline std::optional<std::int64_t> number_to_signed(const types::Decimal& number) noexcept {
  return number.to_int64();
}

}  // namespace qel::expression
