#pragma once

// Every limit of the value layer lives here, each with the reason for its default.
// A limit that is hit is an orderly error, never a crash.

#include <cstddef>
#include <cstdint>

namespace qel::types::limits {

// Nesting budget of the JSON readers: entering an array or object spends one unit, and entering
// one with a single unit left fails, so 127 levels read and the 128th is refused. Values that
// arrive by other roads (JavaScript objects, expression results) are held to the same depth where
// they enter, so every later walk over a value stays shallow.
inline constexpr std::uint32_t json_nesting_budget = 128;

// Deepest value accepted from outside the JSON readers: the same 127 levels the readers allow.
inline constexpr std::uint32_t max_value_depth = json_nesting_budget - 1;

// Recursive walks that might still go deep (parser, compiler, value walks) switch to a fresh stack
// when no more than this much of the current one is left.
inline constexpr std::size_t stack_red_zone = 128 * 1024;

// Size of each fresh stack segment handed out when the red zone is reached.
inline constexpr std::size_t stack_segment_size = 2 * 1024 * 1024;

}  // namespace qel::types::limits
