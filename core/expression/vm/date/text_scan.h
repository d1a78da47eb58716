#pragma once

// Byte-level scanning shared by the readers of date texts, duration strings and the mock time:
// they all measure in bytes of UTF-8 and agree on one set of white-space characters.

#include <cstddef>
#include <string_view>

namespace qel::expression {

// The byte length of the white-space character starting at `at` (Unicode White_Space, the list
// of core/types/support/white_space.h), or 0 when the bytes there are not one (including
// malformed UTF-8).
std::size_t white_space_length(std::string_view text, std::size_t at) noexcept;

// The first position at or after `at` that does not start a white-space character.
std::size_t skip_white_space(std::string_view text, std::size_t at) noexcept;

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept;

constexpr bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace qel::expression
