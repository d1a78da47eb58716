#include "core/types/support/white_space.h"

#include <cstdint>

namespace qel::types {

namespace {

// Length of the White_Space character at the start of `text`, or 0 when there is none.
std::size_t white_space_prefix(std::string_view text) noexcept {
  if (text.empty()) {
    return 0;
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) {
    return is_white_space(lead) ? 1 : 0;
  }
  // Every White_Space character beyond ASCII is two bytes led by C2, or three led by E1 to E3.
  // No other lead can start one, so overlong forms (C0, C1, E0) and surrogates (ED) need no
  // check of their own.
  const auto continuation = [&](std::size_t index) {
    return index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80;
  };
  if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
    const std::uint32_t code_point =
        ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[1]) & 0x3Fu);
    return is_white_space(code_point) ? 2 : 0;
  }
  if (lead >= 0xE1 && lead <= 0xE3 && continuation(1) && continuation(2)) {
    const std::uint32_t code_point = ((lead & 0x0Fu) << 12) |
                                     ((static_cast<unsigned char>(text[1]) & 0x3Fu) << 6) |
                                     (static_cast<unsigned char>(text[2]) & 0x3Fu);
    return is_white_space(code_point) ? 3 : 0;
  }
  return 0;
}

// Length of the White_Space character that ends `text`, or 0 when there is none.
std::size_t white_space_suffix(std::string_view text) noexcept {
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    const std::string_view tail = text.substr(text.size() - length);
    if (white_space_prefix(tail) == length) {
      return length;
    }
  }
  return 0;
}

}  // namespace

bool is_white_space(char32_t code_point) noexcept {
  switch (code_point) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return code_point >= 0x2000 && code_point <= 0x200A;
  }
}

std::size_t white_space_length(std::string_view text, std::size_t at) noexcept {
  return at < text.size() ? white_space_prefix(text.substr(at)) : 0;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  while (const std::size_t length = white_space_prefix(text)) {
    text.remove_prefix(length);
  }
  while (const std::size_t length = white_space_suffix(text)) {
    text.remove_suffix(length);
  }
  return text;
}

bool is_blank_text(std::string_view text) noexcept { return trim_white_space(text).empty(); }

}  // namespace qel::types
