#pragma once

// Unicode White_Space in UTF-8 text, the one list of white-space characters for the whole
// project: the trimming of decision-table cells and of templates, the blank test of optional
// texts, the text built-ins (trim, the readings of numbers and booleans, the `x` flag of regular
// expressions) and the readers of date, duration and mock-time texts. Broader than JSON's four
// whitespace bytes on purpose: a cell or a field typed with a no-break space is still blank to
// whoever wrote it. Bytes that do not form well-formed UTF-8 are never white space.

#include <cstddef>
#include <string_view>

namespace qel::types {

// U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F and U+3000.
bool is_white_space(char32_t code_point) noexcept;

// The byte length of the White_Space character that starts at byte `at`, or 0 when the bytes
// there are not one (also at or past the end).
std::size_t white_space_length(std::string_view text, std::size_t at) noexcept;

// `text` without its leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text) noexcept;

// Empty, or nothing but White_Space characters.
bool is_blank_text(std::string_view text) noexcept;

}  // namespace qel::types
