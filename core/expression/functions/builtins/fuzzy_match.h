#pragma once

// The similarity measure of fuzzyMatch: one minus the unrestricted Damerau–Levenshtein distance
// over the longer text's length in characters.

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/types/decimal/decimal.h"

namespace qel::expression {

// The least number of insertions, deletions, substitutions and transpositions of adjacent
// characters that turn `a` into `b`, where a transposed pair may be edited again. Time n × m,
// memory n + m.
std::size_t damerau_levenshtein_distance(std::u32string_view a, std::u32string_view b);

// 1 − distance / max(n, m) in double arithmetic, as a Number; 1 for two empty texts.
types::Decimal similarity(std::string_view a, std::string_view b);

// A double as a Number: its exact value cut to 28 fraction digits (half up), then fraction
// digits dropped one at a time (half up each time) while the digits read as one integer are
// 2^52 or more, then trailing zeros removed. None for values beyond the number type.
std::optional<types::Decimal> similarity_number(double value);

}  // namespace qel::expression
