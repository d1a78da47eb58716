#pragma once

// Test helpers: decimals written as number text, results shown as one string per table cell.

#include <gtest/gtest.h>

#include <expected>
#include <string>
#include <string_view>

#include "core/types/decimal/decimal.h"

namespace qel::types::testing {

// A decimal written as number text, with one addition for tests: a "-" on a zero keeps the sign
// ("-0.00" is a negative zero of scale 2), which the number text rule itself never gives.
inline Decimal dec(std::string_view text) {
  const auto value = Decimal::from_number_text(text);
  if (!value) {
    ADD_FAILURE() << "bad test number " << text;
    return Decimal();
  }
  return !text.empty() && text.front() == '-' && value->is_zero() ? value->negated() : *value;
}

// The display text (value, scale and sign in one) or the error's text.
inline std::string shown(const std::expected<Decimal, DecimalError>& result) {
  return result ? result->display_text() : std::string(decimal_error_text(result.error()));
}

}  // namespace qel::types::testing
