#pragma once

// What a value costs once written out as a tree (JSON values, texts, JavaScript objects), where a
// container held in several places is written out in each of them. A value built by sharing one
// container twice at each of 40 levels holds 40 containers but expands to 2^40 leaves; the
// conversions ask here first and refuse what does not fit, instead of running for hours.

#include <cstdint>
#include <optional>

#include "core/types/variable/variable.h"

namespace qel::types {

// Units of the expanded tree, counted like the memory budget of a run counts new values: one for
// each element or member, four for each container or text, one more for each 8 bytes of text or
// key. Nothing when the count passes `budget`; the walk stops there, so it costs at most `budget`
// visits whatever the value expands to.
std::optional<std::uint64_t> expanded_units_within(const Variable& value, std::uint64_t budget);

}  // namespace qel::types
