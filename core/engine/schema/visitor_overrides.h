#pragma once

// Checks of valijson's own constraints that we replace for values seen through our adapter.
//
// Two of valijson 1.0's checks cannot be taken over by a keyword of ours as "pattern" is
// (keyword_takeover.h): a constraint builder sees only its keyword's value, so a constraint of
// ours could not hold the subschemas that "properties", "patternProperties" and
// "additionalProperties" apply, which valijson's parser builds (resolving "$ref" in them). So
// valijson keeps parsing those keywords into its PropertiesConstraint, and its visitor's check
// of that constraint is specialised for our adapter:
//
// - PropertiesConstraint: valijson compiles each patternProperties pattern with std::regex at
//   every check and matches every name with it, which backtracks exponentially and recurses per
//   character. Ours matches with the RE2 programs compiled with the schema (schema_regex.h),
//   carried by the adapter, and otherwise checks exactly as valijson does: "properties" first,
//   then every pattern in turn (the first failing member ends the patterns), then
//   "additionalProperties" for the names neither matched, with valijson's messages.
// - UniqueItemsConstraint: valijson compares every pair of elements; ours groups them by hash
//   (schema_equality.h) and reports the same first pair.
//
// Every file that validates through our adapter includes this header before using valijson's
// Validator, so that no translation unit instantiates valijson's own versions of these checks.

#include <valijson/validation_visitor.hpp>

#include "core/engine/schema/json_value_adapter.h"

namespace valijson {

template <>
bool ValidationVisitor<qel::engine::schema::JsonValueAdapter>::visit(
    const constraints::PropertiesConstraint& constraint);

template <>
bool ValidationVisitor<qel::engine::schema::JsonValueAdapter>::visit(
    const constraints::UniqueItemsConstraint& constraint);

}  // namespace valijson
