#pragma once

// Equality of JSON values as JSON Schema defines it (uniqueItems): numbers by value (1, 1.0 and
// 10e-1 are equal), strings by their bytes, arrays element by element, objects by their members
// whatever their order.

#include <cstddef>
#include <optional>
#include <utility>

#include "core/types/json/json_value.h"

namespace qel::engine::schema {

bool schema_equal(const types::JsonValue& a, const types::JsonValue& b);

// The first pair of equal elements, (i, j) with i < j, smallest i first and then smallest j;
// none when all elements differ. Elements are grouped by a hash of their value (seeded per call,
// so that crafted values cannot collide on purpose) and only equal hashes are compared exactly.
std::optional<std::pair<std::size_t, std::size_t>> first_equal_elements(
    const types::JsonArray& elements);

}  // namespace qel::engine::schema
