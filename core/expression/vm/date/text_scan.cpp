/*
 * Measures characters in UTF-8 text by byte position. White-space tests are passed on to the
 * shared types helper, while validation decodes one character after another and stops at the first
 * malformed one.
 */
#include "core/expression/vm/date/text_scan.h"

#include <cstdint>

#include "core/types/support/white_space.h"

namespace qel::expression {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // 0 when the bytes are not a well-formed character
};

// Needs `at` to be less than text.size(), since the lead byte is read at once.
Decoded decode(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::size_t left = text.size() - at;
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  // Checked before the loop so that byte(i) cannot read past the text.
  if (left < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point = (code_point << 6) | (byte(i) & 0x3F);
  }
  // `minimum` rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {0, 0};
  }
  return {code_point, length};
}

}  // namespace

std::size_t white_space_length(std::string_view text, std::size_t at) noexcept {
  return types::white_space_length(text, at);
}

std::size_t skip_white_space(std::string_view text, std::size_t at) noexcept {
  while (const std::size_t length = white_space_length(text, at)) at += length;
  return at;
}

bool is_valid_utf8(std::string_view text) noexcept {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decode(text, at).length;
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace qel::expression
