#pragma once

// What a pattern will cost before it is compiled: matches and extract compile their pattern at
// every call, and the run is charged for the compilation and for the search first.

#include <cstdint>
#include <string_view>

namespace qel::expression {

// At least the number of instructions of the compiled program, within a small factor: every atom
// counts one, and a counted repetition ({n}, {n,m}, {n,}) copies what it repeats that many times,
// nested ones multiplying. Capped at 2^24, past anything the regex memory budget compiles.
std::uint64_t regex_program_size_bound(std::string_view pattern) noexcept;

// At least the number of groups that capture: every "(" but those of "(?:", "(?=" and the like.
std::uint64_t regex_capturing_groups_at_most(std::string_view pattern) noexcept;

}  // namespace qel::expression
