#pragma once

// The failures of the duration-string reader. Offsets are 0-based byte offsets into the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace qel::expression {

struct InvalidCharacter {
  std::size_t offset = 0;
  friend bool operator==(const InvalidCharacter&, const InvalidCharacter&) = default;
};
struct NumberExpected {
  std::size_t offset = 0;
  friend bool operator==(const NumberExpected&, const NumberExpected&) = default;
};
struct UnknownUnit {
  std::size_t start = 0;  // offsets of the word, end exclusive
  std::size_t end = 0;
  std::uint64_t value = 0;  // the number before the word
  std::string unit;         // the word as written, possibly empty
  friend bool operator==(const UnknownUnit&, const UnknownUnit&) = default;
};
struct NumberOverflow {
  friend bool operator==(const NumberOverflow&, const NumberOverflow&) = default;
};
struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

using DurationParseError =
    std::variant<InvalidCharacter, NumberExpected, UnknownUnit, NumberOverflow, Empty>;

// "Invalid character at 1", "Expected number at 0", "Unknown time unit hx",
// "Number is too large", "Value is empty".
std::string duration_parse_error_text(const DurationParseError& error);

// The variant and its data, for logs and test failures:
// UnknownUnit { start: 1, end: 3, value: 1, unit: "hx" }.
std::string duration_parse_error_debug_text(const DurationParseError& error);

}  // namespace qel::expression
