#pragma once

// The Unicode facts the text built-ins share: reading UTF-8 character by character, the
// White_Space list, and case mapping. Texts are measured in bytes everywhere else; only these
// helpers speak of characters.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/support/white_space.h"

namespace qel::expression {

inline constexpr char32_t replacement_character = U'\uFFFD';

struct Utf8Char {
  char32_t code = 0;
  std::size_t size = 0;  // bytes taken from the text, at least 1
};

// The character that starts at byte `at` (below the text's size). A malformed sequence reads as
// one byte holding the replacement character, so a walk always moves forward.
Utf8Char decode_utf8(std::string_view text, std::size_t at) noexcept;

// The characters of `text` in order (malformed bytes as replacement characters).
std::vector<char32_t> code_points(std::string_view text);

void append_utf8(std::string& out, char32_t code);

// The project's one White_Space list (core/types/support/white_space.h). A malformed byte, which
// decode_utf8 reads as the replacement character, is never white space.
using types::is_white_space;
using types::trim_white_space;

// Full, language-independent case mappings: ß becomes SS, and a capital sigma ending a word
// becomes the final sigma.
std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);

}  // namespace qel::expression
