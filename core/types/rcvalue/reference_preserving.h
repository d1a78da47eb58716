#pragma once

// The reference-preserving form of a value: {"$refs": [...], "$root": ...}, in which every
// container met more than once, every long text met more than once and every repeated object key
// is written once in "$refs" and replaced elsewhere by "@<index>". A text that itself begins with
// "@" is escaped by one more "@".

#include <expected>

#include "core/types/rcvalue/rcvalue.h"
#include "core/types/variable/json_conversion.h"
#include "core/types/variable/variable.h"

namespace qel::types {

struct ReferenceSettings {
  std::uint64_t min_occurrences = 2;
  std::size_t min_text_length = 5;  // bytes of UTF-8
};

// Fails only when a dynamic value's JSON form holds an unreadable number ("invalid number").
std::expected<RcValue, JsonConversionError> reference_preserving_serialize(const Variable& value);

}  // namespace qel::types
