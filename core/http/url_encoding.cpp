#include "core/http/url_encoding.h"

#include <cstddef>

namespace qel::http {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

bool is_in(unsigned char byte, std::string_view bytes) noexcept {
  return bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The bytes a set adds to the set it extends.
bool is_in_own_part(unsigned char byte, PercentEncodeSet set) noexcept {
  switch (set) {
    case PercentEncodeSet::c0_control:
      return byte < 0x20 || byte > 0x7E;
    case PercentEncodeSet::fragment:
      return is_in(byte, " \"<>`");
    case PercentEncodeSet::query:
      return is_in(byte, " \"#<>");
    case PercentEncodeSet::special_query:
      return byte == '\'';
    case PercentEncodeSet::path:
      return is_in(byte, "?^`{}");
    case PercentEncodeSet::userinfo:
      return is_in(byte, "/:;=@[\\]|");
    case PercentEncodeSet::component:
      return is_in(byte, "$%&+,");
    case PercentEncodeSet::form_urlencoded:
      return is_in(byte, "!'()~");
  }
  return false;
}

// The set each set extends; the C0 control set extends none.
PercentEncodeSet parent_of(PercentEncodeSet set) noexcept {
  switch (set) {
    case PercentEncodeSet::c0_control:
    case PercentEncodeSet::fragment:
    case PercentEncodeSet::query:
      return PercentEncodeSet::c0_control;
    case PercentEncodeSet::special_query:
    case PercentEncodeSet::path:
      return PercentEncodeSet::query;
    case PercentEncodeSet::userinfo:
      return PercentEncodeSet::path;
    case PercentEncodeSet::component:
      return PercentEncodeSet::userinfo;
    case PercentEncodeSet::form_urlencoded:
      return PercentEncodeSet::component;
  }
  return PercentEncodeSet::c0_control;
}

bool in_range(std::string_view text, std::size_t at, unsigned char low, unsigned char high) noexcept {
  if (at >= text.size()) return false;
  const auto byte = static_cast<unsigned char>(text[at]);
  return byte >= low && byte <= high;
}

// The bytes of the well-formed sequence at `at`, or 0 with `subpart` set to the length of the
// maximal ill-formed subpart there.
std::size_t sequence_length(std::string_view text, std::size_t at, std::size_t& subpart) noexcept {
  const auto lead = static_cast<unsigned char>(text[at]);
  subpart = 1;
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return 0;
  }
  if (!in_range(text, at + 1, second_low, second_high)) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    subpart = i;
    if (!in_range(text, at + i, 0x80, 0xBF)) return 0;
  }
  return length;
}

bool is_in_percent_encode_set(unsigned char byte, PercentEncodeSet set) noexcept {
  while (true) {
    if (is_in_own_part(byte, set)) return true;
    if (set == PercentEncodeSet::c0_control) return false;
    set = parent_of(set);
  }
}

}  // namespace

void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_in_percent_encode_set(byte, set)) {
      out += c;
      continue;
    }
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
}

int hex_digit_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
        hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string well_formed_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t subpart = 0;
    if (const std::size_t length = sequence_length(text, at, subpart); length > 0) {
      out.append(text.substr(at, length));
      at += length;
      continue;
    }
    out += replacement_character;
    // A JavaScript string's lone surrogate arrives encoded as three bytes: one code unit.
    const bool lone_surrogate = static_cast<unsigned char>(text[at]) == 0xED &&
                                in_range(text, at + 1, 0xA0, 0xBF) && in_range(text, at + 2, 0x80, 0xBF);
    at += lone_surrogate ? 3 : subpart;
  }
  return out;
}

}  // namespace qel::http
