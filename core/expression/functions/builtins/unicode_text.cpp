/*
 * Reads UTF-8 character by character, writes code points back as UTF-8, and maps case through ICU.
 * The walk over a text rests on decode_utf8, which takes the length from the lead byte, gathers
 * six bits from each continuation byte and then checks the value; code_points repeats it until the
 * text ends. Both case functions go through map_case, which hands ICU one chunk at a time and
 * collects the output in one string.
 */
#include "core/expression/functions/builtins/unicode_text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/stringpiece.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <limits>

namespace qel::expression {

namespace {

constexpr bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0u) == 0x80u; }

// ICU measures texts in 32-bit lengths; longer texts are mapped in chunks cut at character
// boundaries. A chunk boundary only loses the final-sigma context of the character on it.
constexpr std::size_t case_mapping_chunk = std::size_t{1} << 30;

template <class Map>
std::string map_case(std::string_view text, Map map) {
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    if (end - at > case_mapping_chunk) {
      end = at + case_mapping_chunk;
      while (end > at && is_continuation(static_cast<unsigned char>(text[end]))) {
        --end;
      }
    }
    const std::string_view chunk = text.substr(at, end - at);
    // Marks where this chunk's output starts, so that whatever a failed call has written can be
    // cut off before the original bytes go in.
    const std::size_t written = out.size();
    UErrorCode status = U_ZERO_ERROR;
    map(icu::StringPiece(chunk.data(), static_cast<std::int32_t>(chunk.size())), sink, status);
    if (U_FAILURE(status)) {
      // Only an allocation failure gets here; the chunk stays as it was rather than vanish.
      out.resize(written);
      out.append(chunk);
    }
    at = end;
  }
  return out;
}

}  // namespace

Utf8Char decode_utf8(std::string_view text, std::size_t at) noexcept {
  const auto byte = [&](std::size_t offset) {
    return static_cast<unsigned char>(text[at + offset]);
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t size = 0;
  char32_t code = 0;
  char32_t smallest = 0;
  // C0 and C1 are no lead bytes because they could only begin overlong forms of ASCII, and F5
  // upwards would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
    code = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    code = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    code = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return {replacement_character, 1};
  }
  // Must come before the loop, which reads size - 1 further bytes. E2 82 at the end of a text
  // needs three bytes but has two, so only E2 is consumed.
  if (text.size() - at < size) {
    return {replacement_character, 1};
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (!is_continuation(byte(i))) {
      return {replacement_character, 1};
    }
    // For E2 82 AC the lead leaves 0x2, the next byte makes it 0x82, and the last one 0x20AC, the
    // euro sign.
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // The lead byte alone cannot rule these out: E0 80 80 gives 0, which is overlong, ED A0 80 gives
  // the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
  if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {replacement_character, 1};
  }
  return {code, size};
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> codes;
  // A code point takes at least one byte, so the byte count is an upper bound and the vector does
  // not grow during the walk.
  codes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char read = decode_utf8(text, at);
    codes.push_back(read.code);
    at += read.size;
  }
  return codes;
}

// Testing the ranges from the smallest up picks the shortest form: 0xE9 is written as C3 A9. The
// caller must pass a scalar value, as nothing here tests for one.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The empty locale name selects the root locale: no language-specific rules such as the
// Turkish dotted i.
std::string upper_case(std::string_view text) {
  return map_case(text, [](icu::StringPiece chunk, icu::ByteSink& sink, UErrorCode& status) {
    icu::CaseMap::utf8ToUpper("", 0, chunk, sink, nullptr, status);
  });
}

std::string lower_case(std::string_view text) {
  return map_case(text, [](icu::StringPiece chunk, icu::ByteSink& sink, UErrorCode& status) {
    icu::CaseMap::utf8ToLower("", 0, chunk, sink, nullptr, status);
  });
}

}  // namespace qel::expression
