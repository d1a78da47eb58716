#pragma once

// Unicode White_Space in UTF-8 text: the blank test of optional texts and the trimming of
// decision-table cells. Broader than JSON's four whitespace bytes on purpose: a cell or a field
// typed with a no-break space is still blank to whoever wrote it.

#include <string_view>

namespace qel::types {

// Empty, or nothing but White_Space characters.
bool is_blank_text(std::string_view text) noexcept;

// `text` without its leading and trailing White_Space characters. Bytes that do not form valid
// UTF-8 are never white space.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace qel::types
